#include "session.h"
#include "dates.h"

namespace engine {
double Session::sysdate() const { return dates::now() + clockOffsetDays; }
}
