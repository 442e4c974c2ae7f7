#include "history/CaptureState.h"

namespace norvessa {

QString captureStateText(CaptureState state) {
    switch (state) {
        case CaptureState::Capturing:
            return QStringLiteral("Capturing");
        case CaptureState::Stopped:
            return QStringLiteral("Capture Stopped");
        case CaptureState::Duplicate:
            return QStringLiteral("Duplicate Clip");
    }
    return {};
}

}  // namespace norvessa
