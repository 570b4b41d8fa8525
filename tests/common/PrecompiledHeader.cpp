// Compiled only to build the precompiled header every test program reuses.
