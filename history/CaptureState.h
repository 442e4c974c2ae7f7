#pragma once

#include <QString>

namespace norvessa {

// What the capture-state panel says of the capture.
enum class CaptureState {
    Capturing,  // on, and the last clip was kept
    Stopped,    // switched off
    Duplicate,  // the last text was the one kept before it
};

// The panel's text: "Capturing", "Capture Stopped", "Duplicate Clip".
QString captureStateText(CaptureState state);

}  // namespace norvessa
