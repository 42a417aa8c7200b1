#pragma once

// The catalogue engine: SQLCipher's C interface with its key functions.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>
