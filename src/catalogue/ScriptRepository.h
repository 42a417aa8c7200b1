#pragma once

// The batch that creates a new, empty catalogue: for each table a DROP, then
// its CREATE and its indexes.
extern const char *const kMainDbScript;
