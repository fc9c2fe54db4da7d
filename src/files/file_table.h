// FileTable: the open files by file number, the in-flight slots, PathBuffer
// and FindBuffer. (Filled in with the record files.)
#pragma once

namespace morvalen {

class FileTable {};

}  // namespace morvalen
