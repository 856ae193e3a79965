// log(x), the natural logarithm: fdlibm 5.3's e_log algorithm (the body lives inline in its
// header).
#include "kmath.h"
#include "log_inline.h"

namespace kmath {

double log(double x) { return detail::logInline(x); }

}  // namespace kmath
