#pragma once

/// Texts fixed when the system is built (see buildInfo.cpp.in).
namespace buildInfo
{
const char *gitCommitHash();
const char *gitBranch();
const char *buildType();
const char *compilerFlags();
const char *buildMachine();
const char *projectDir();
const char *binaryDir();
} // namespace buildInfo
