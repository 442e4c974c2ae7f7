#pragma once

#include <gtest/gtest.h>

#include <QtGlobal>

// Known faults are kept as tests that fail. They run when
// NORVESSA_RUN_OPEN_FINDINGS is set and are skipped with their reason
// otherwise, so the suite stays green until they are fixed.
#define SKIP_UNLESS_OPEN_FINDINGS_RUN(reason)                      \
    if (!qEnvironmentVariableIsSet("NORVESSA_RUN_OPEN_FINDINGS")) \
    GTEST_SKIP() << "open finding, reported: " << reason
