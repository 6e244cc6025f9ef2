#pragma once
// The page layouts of the printed forms, one per kind, built as band reports for one document.
#include <memory>

#include "platform/edoc/Render.h"
#include "platform/edoc/RenderXml.h"
#include "platform/report/DataSource.h"

namespace plat::edoc::render {

// A report and the rows it prints (the report does not own its sources).
struct Layout {
    plat::report::Report report;
    std::unique_ptr<plat::report::MemoryDataSource> rows;
};

std::unique_ptr<Layout> danfe(const Printed& p, const RenderOptions& options);
std::unique_ptr<Layout> danfce(const Printed& p, const RenderOptions& options);
std::unique_ptr<Layout> dacte(const Printed& p, const RenderOptions& options);
std::unique_ptr<Layout> damdfe(const Printed& p, const RenderOptions& options);

} // namespace plat::edoc::render
