// Releasing a native-access object.
#include "native/model/Interf.h"

void CInterf::_DeleteSelf() {
    delete this;
}
