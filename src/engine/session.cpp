#include "session.h"
#include <cmath>
#include "dates.h"

namespace engine {

// SYSDATE carries whole seconds, as an Oracle DATE does.
double Session::sysdate() const
{
    double seconds = std::floor(dates::now() * 86400.0);
    return seconds / 86400.0 + clockOffsetDays;
}

} // namespace engine
