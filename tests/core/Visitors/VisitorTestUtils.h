#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "basics/utilities/UbException.h"
#include "support/ThrownMessage.h"
