#pragma once
// Demo only: the launcher "F_DemoEDoc" that opens the manager screen on the demo's documents.
namespace plat::ui { class Form; }

namespace C_DemoEDoc {
plat::ui::Form* criar();
}
