// The change direction's one instance.
#include "core/facade/sign_flag.h"

namespace quarnel {

int SignFlag = 0;

}  // namespace quarnel
