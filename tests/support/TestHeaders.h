#pragma once

// The headers most test units include, precompiled once per test program (VELMAR_PCH).

#include "platform/QtHeaders.h"

#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>
