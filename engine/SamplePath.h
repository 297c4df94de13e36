#pragma once

#include <string>

// Any thread. The path under which an external sample named `sampleName` in the instrument file at
// `instrumentPath` is opened. Names may use '/' or '\' whatever system wrote them: each becomes this
// system's separator ('/' on Linux, '\' on Windows). A name is used unchanged when it is empty,
// begins with a separator (absolute), has ':' as its second character (a drive letter, which does not
// open on Linux), or when the instrument path begins with '.'. Otherwise the name is relative to the
// instrument's folder: every "../" in it (anywhere, counted left to right without overlap) climbs one
// folder, as far as the instrument path has folders, and the name keeps only what follows the last
// "../". A name that begins with two separators (a network share or device path) is refused: the
// result is empty and opens nothing.
std::string resolveSamplePath(const std::string& sampleName, const std::string& instrumentPath);
