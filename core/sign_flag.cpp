// The change direction's one instance.
#include "core/sign_flag.h"

namespace quarnel {

int SignFlag = 0;

}  // namespace quarnel
