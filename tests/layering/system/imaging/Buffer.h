#pragma once

#include "core/OsUtils.h"
