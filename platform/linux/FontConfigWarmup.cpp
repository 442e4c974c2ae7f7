#include "platform/linux/FontConfigWarmup.h"

#include <fontconfig/fontconfig.h>

namespace norvessa {

FontConfigWarmup::FontConfigWarmup() : thread_([] { FcInit(); }) {}

FontConfigWarmup::~FontConfigWarmup() {
    thread_.join();
}

}  // namespace norvessa
