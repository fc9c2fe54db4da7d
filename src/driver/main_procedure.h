// The main procedure: asks for the number of files, opens that many record
// files so that all of them are open at once, writes three records into
// each, then goes back over them: three more records, close, delete.
#pragma once

namespace morvalen {

struct Runtime;

// Entered once by start-up; ends the program through EndProgram.
[[noreturn]] void MainProcedure(Runtime& rt);

}  // namespace morvalen
