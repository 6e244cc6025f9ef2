#pragma once
// The rule of each bank, one unit per bank code (gbCob001.cpp ...): each gives a new instance of
// its rule, which the registry keeps under the rule's class name ("TgbBanco001").
#include <memory>
#include "bank_slips/gbCobranca.h"

namespace gbCob001 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob004 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob021 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob033 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob094 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob104 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob212 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob224 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob237 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob246 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob274 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob275 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob329 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob341 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob347 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob356 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob399 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob409 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob422 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob453 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob457 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob479 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob604 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob643 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob653 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob707 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob745 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob748 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
namespace gbCob756 { std::unique_ptr<gbCobranca::TgbRegraBanco> Cria(); }
