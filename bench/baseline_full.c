/* The host work of one run when each DOS call maps to its natural host call.
   First pass, per file: open (fails, the file does not exist), create, close,
   open, fstat (the device query), three seeks and writes of one 36-byte
   record of zeros. Second pass, per file: three seeks and writes, close, stat
   (the directory search), unlink. */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "baseline_common.h"

int main(void) {
  static const unsigned char record[kRecordLength];
  int handles[kMaxFiles + 1];
  char path[kMaxPath];
  int count = ReadFileCount();

  for (int index = 1; index <= count; ++index) {
    PrintProgressLine(index);
    FileName(path, sizeof path, index);
    int fd = open(path, O_RDWR);
    if (fd < 0 && errno == ENOENT) {
      fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
      if (fd < 0) Fail("create", path);
      if (close(fd) != 0) Fail("close", path);
      fd = open(path, O_RDWR);
    }
    if (fd < 0) Fail("open", path);
    struct stat info;
    if (fstat(fd, &info) != 0) Fail("fstat", path);
    for (int recordNumber = 1; recordNumber <= 3; ++recordNumber) {
      if (lseek(fd, (off_t)(recordNumber - 1) * kRecordLength, SEEK_SET) < 0) Fail("lseek", path);
      if (write(fd, record, kRecordLength) != kRecordLength) Fail("write", path);
    }
    handles[index] = fd;
  }

  for (int index = 1; index <= count; ++index) {
    int fd = handles[index];
    FileName(path, sizeof path, index);
    for (int recordNumber = 4; recordNumber <= 6; ++recordNumber) {
      if (lseek(fd, (off_t)(recordNumber - 1) * kRecordLength, SEEK_SET) < 0) Fail("lseek", path);
      if (write(fd, record, kRecordLength) != kRecordLength) Fail("write", path);
    }
    if (close(fd) != 0) Fail("close", path);
    struct stat info;
    if (stat(path, &info) != 0) Fail("stat", path);
    if (unlink(path) != 0) Fail("unlink", path);
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
