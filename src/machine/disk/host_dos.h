// DOS services on a POSIX host. Drives are host directories, a DOS handle is
// the host file descriptor, host errors become DOS results (or critical
// errors for the handler on vector 24h), and every call can be traced.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/diagnosis/diagnosis.h"
#include "machine/disk/critical_error_dispatch.h"
#include "machine/disk/directory_searches.h"
#include "machine/disk/host_dos_config.h"
#include "machine/disk/host_errors.h"
#include "machine/disk/host_failures.h"
#include "machine/disk/memory_arena.h"
#include "machine/disk/open_handles.h"
#include "machine/dos.h"
#include "machine/error_report_note.h"
#include "machine/paths/paths.h"
#include "machine/process/process.h"
#include "machine/trace/trace.h"

namespace morvalen::machine {

class HostDos final : public Dos {
 public:
  explicit HostDos(HostDosConfig config);
  ~HostDos() override;
  HostDos(const HostDos&) = delete;
  HostDos& operator=(const HostDos&) = delete;

  void DirectOutput(std::uint8_t byte) override;
  std::uint8_t FlushAndInput(std::uint8_t function) override;
  void DiskReset() override;
  std::uint8_t CurrentDrive() override;
  void SetTransferArea(std::span<std::uint8_t, kFindBufferSize> area) override;
  void SetVector(std::uint8_t number, InterruptVector vector) override;
  InterruptVector GetVector(std::uint8_t number) override;
  DosVersion Version() override;
  bool GetBreakFlag() override;
  void SetBreakFlag(bool on) override;
  DosResult<Handle> Create(std::string_view path, std::uint16_t attribute) override;
  DosResult<Handle> Open(std::string_view path, std::uint8_t openMode) override;
  DosStatus Close(Handle handle) override;
  DosResult<std::uint16_t> Read(Handle handle, std::span<std::uint8_t> buffer) override;
  DosResult<std::uint16_t> Write(Handle handle, std::span<const std::uint8_t> bytes) override;
  DosStatus Delete(std::string_view path) override;
  DosResult<std::uint32_t> Seek(Handle handle, SeekMethod method, std::int32_t offset) override;
  DosResult<std::uint16_t> GetDeviceInfo(Handle handle) override;
  DosStatus SetDeviceInfo(Handle handle, std::uint16_t info) override;
  DosResult<std::string> CurrentDirectory(std::uint8_t drive) override;
  DosResult<ResizeOutcome> ResizeBlock(std::uint16_t paragraphs) override;
  [[noreturn]] void Exit(std::uint8_t code) override;
  DosStatus FindFirst(std::string_view pattern, std::uint16_t attributes) override;
  DosStatus FindNext() override;
  ExtendedError GetExtendedError() override;
  std::span<const std::string> Environment() override;

  // --- for the process entry and for tests ------------------------------

  // Writes the bytes held back for handle 1 to the host.
  void FlushOutput();
  // True once a write to standard output failed or came back short (the
  // run then ends with exit code 1 instead of 0).
  bool StdoutFailed() override;
  void BeginStep() override { index_.BeginStep(); }
  void EndStep() override { index_.EndStep(); }
  // The batch held for standard output (for the signal handlers).
  StdoutBuffer& standardOutput() { return stdout_; }
  const StdoutBuffer& standardOutput() const { return stdout_; }
  TraceLog& trace() { return trace_; }
  const TraceLog& trace() const { return trace_; }
  const VectorTable& vectors() const { return vectors_; }
  const MemoryArena& memory() const { return memory_; }
  DirectoryIndex& directoryIndex() { return index_; }
  // The host refused a descriptor (`hostErrno` EMFILE or ENFILE): the
  // machine gives up those it holds for itself. True when it held any, and
  // the call is then tried again.
  bool GiveUpOwnDescriptors(int hostErrno);
  // DOS handles currently open, the standard ones included.
  std::size_t OpenHandleCount() const { return handles_.size(); }
  // The last host call that failed, if one did.
  const std::optional<FailedHostCall>& lastFailedCall() const { return failures_.lastFailedCall(); }
  // What the host can tell about an error report (host_dos_diagnosis.cpp).
  DiagnosisFacts Diagnose(const ErrorReportNote& note);
  // Notes which host files the program holds open as the report is written
  // (termination closes them before the end).
  void NoteFilesHeld();
  // The lines on standard error of an end without a report: DOS too old to
  // run at all, a failed write to standard output.
  std::optional<std::string> OldDosLine() const;
  std::optional<std::string> StdoutWriteErrorLine() const;
  // The drive the machine gave the host directory named in TEMP, when the
  // program could not use that name as a DOS path (host_dos_temp.cpp).
  std::optional<std::uint8_t> tempDrive() const { return tempDrive_; }

 private:
  using Failure = HostFailures::Failure;
  static constexpr int kCriticalAttempts = HostFailures::kCriticalAttempts;

  // `call` is the host call that failed; it is noted as the last one.
  // `device` names the character device of a failure not on disk.
  Failure HostFailed(int hostErrno, HostActivity activity, bool onDisk, std::uint8_t drive,
                     int attempt, HostCall call = {}, std::string_view device = kConsoleDeviceName);
  // A path whose directory part did not resolve.
  Failure PathFailed(const ResolvedPath& resolved, int attempt);
  template <typename T, typename... Why>
  DosResult<T> Fail(const Why&... why) {
    return failures_.Fail<T>(why...);
  }

  // A path whose last component is a DOS device name, its directory found:
  // one attempt at opening the device with `access` (0 read, 1 write, 2
  // both); none when the attempt is to be made again. No file is looked at
  // or made.
  std::optional<DosResult<Handle>> OpenDevice(const ResolvedPath& resolved, const DosDevice& device,
                                              std::uint8_t access, int attempt);
  // The same for a service that has no use for a device: fails with
  // `error` once the path's directory is found.
  DosStatus RefuseDevice(const ResolvedPath& resolved, DosError error);
  // Bytes written to a handle opened on CON.
  void ConsoleDeviceOut(std::span<const std::uint8_t> bytes);

  // Gives TEMP a drive of the machine's own when it names an existing host
  // directory that the program cannot reach through it as it stands.
  void PresentTemp();
  bool ReachedAsItStands(std::string_view temp, const struct stat& named);
  // TEMP's value as a host path (absolute, from the working directory),
  // when it is written as one; none for a DOS path (a drive, a "\").
  std::optional<std::string> TempAsHostPath(std::string_view value) const;
  // Which test files of the report stay, this run's and other users'.
  void FindKeptFiles(const ErrorReportNote& note, DiagnosisFacts& facts);
  // A drive of `dosPath` without a directory, or the first directory of it
  // that is not there.
  void FindMissingDirectory(std::string_view dosPath, DiagnosisFacts& facts);

  OpenFile* Find(Handle handle) { return handles_.Find(handle); }
  // The pieces of 3Ch and 3Dh.
  void ResolveForCreate(std::string_view path, ResolvedPath& resolved);
  // What lstat tells of the entry a create would replace (the look-up's
  // own, or one made into `scratch`); none when there is none.
  static const struct stat* EntryToReplace(const ResolvedPath& resolved, struct stat& scratch);
  static int CreateHostFile(const ResolvedPath& resolved, bool replacing, std::uint16_t attribute);

  static bool ReplacedFileUsable(int fd);
  // The pieces of 40h and 42h past the common roads; kept out of line, so
  // that the common roads need no room of their own.
  [[gnu::noinline]] DosResult<std::uint16_t> WriteHandle(Handle handle,
                                                         std::span<const std::uint8_t> bytes);
  // Writes 1 to FFFFh bytes to a file whose pointer the machine keeps.
  [[gnu::noinline]] DosResult<std::uint16_t> WriteAtPointer(OpenFile& file,
                                                            std::span<const std::uint8_t> bytes);
  // Goes on with a write to a file or device whose first host write came
  // to `n`.
  [[gnu::noinline]] DosResult<std::uint16_t> WriteRest(OpenFile& file,
                                                       std::span<const std::uint8_t> bytes,
                                                       ssize_t n);
  DosResult<std::uint16_t> CutAtPointer(const OpenFile& file);
  [[gnu::noinline]] DosResult<std::uint32_t> SeekHandle(Handle handle, SeekMethod method,
                                                        std::int32_t offset);
  DosResult<std::uint32_t> SeekHost(OpenFile& file, SeekMethod method, std::int32_t offset);
  // Tells the directory index of the file a create made or replaced.
  void NoteCreated(const ResolvedPath& resolved, OpenFile& file);
  static int OpenFlags(std::uint8_t access);
  DosResult<Handle> AcceptOpened(OpenFile& wanted, const ResolvedPath& resolved);
  // Refuses the entry found at `hostPath` (access denied), noting what it
  // is for the end of the run.
  DosResult<Handle> RefuseEntry(std::string_view hostPath, const struct stat& info);
  void ConsoleOut(std::uint8_t byte);
  void ConsoleOut(std::span<const std::uint8_t> bytes);
  std::uint8_t ConsoleIn();

  HostDosConfig config_;
  // Handle 1 goes to the video model (standard output is the console).
  bool videoOutput_ = false;
  // Handle 1 is open, and its bytes are held for the host descriptor.
  bool stdoutHeld_ = false;
  DriveMounts drives_;
  DirectoryIndex index_;
  PathResolver resolver_;
  TraceLog trace_;
  StdoutBuffer stdout_;
  MemoryArena memory_;
  VectorTable vectors_;
  std::optional<DivideSignalRoute> divideRoute_;
  OpenHandles handles_;
  DirectorySearches searches_;
  HostFailures failures_;
  // What each path operation resolved last: their strings keep their room
  // from call to call. One for each operation, so that none overwrites
  // another's while it is in use.
  ResolvedPath openResolved_;
  ResolvedPath createResolved_;
  ResolvedPath deleteResolved_;
  ResolvedPath searchResolved_;
  // The environment the program sees: the process's, TEMP given as the
  // machine's drive when it has one.
  std::vector<std::string> programEnvironment_;
  std::optional<std::uint8_t> tempDrive_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> heldAtReport_;  // device, inode
  InputLineWatch inputWatch_;
  bool breakFlag_ = false;
  bool consoleRaw_ = false;
};

}  // namespace morvalen::machine
