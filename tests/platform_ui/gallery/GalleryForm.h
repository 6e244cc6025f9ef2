#pragma once
// The gallery: every control of the screen layer on one form, the data-aware ones bound to a
// small invoice fixture, so that the look can be checked on a screenshot.
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Form.h"

namespace gallery {

class GalleryForm : public plat::ui::Form {
public:
    explicit GalleryForm(QWidget* owner = nullptr);
    plat::db::DataSet* notas = nullptr;
    plat::db::DataSet* cfops = nullptr;
    plat::db::DataSource* dsNotas = nullptr;
    plat::db::DataSource* dsCfops = nullptr;
};

} // namespace gallery
