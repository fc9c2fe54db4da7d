/* The least host work that leaves the same files behind at every step: per
   file a create and three positioned writes in the first pass, three
   positioned writes, a close and an unlink in the second. All files are open
   at once, as in a run of the program. */
#include <fcntl.h>

#include "baseline_common.h"

int main(void) {
  static const unsigned char record[kRecordLength];
  int handles[kMaxFiles + 1];
  char path[kMaxPath];
  int count = ReadFileCount();

  for (int index = 1; index <= count; ++index) {
    PrintProgressLine(index);
    FileName(path, sizeof path, index);
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) Fail("create", path);
    for (int recordNumber = 1; recordNumber <= 3; ++recordNumber) {
      off_t offset = (off_t)(recordNumber - 1) * kRecordLength;
      if (pwrite(fd, record, kRecordLength, offset) != kRecordLength) Fail("pwrite", path);
    }
    handles[index] = fd;
  }

  for (int index = 1; index <= count; ++index) {
    int fd = handles[index];
    FileName(path, sizeof path, index);
    for (int recordNumber = 4; recordNumber <= 6; ++recordNumber) {
      off_t offset = (off_t)(recordNumber - 1) * kRecordLength;
      if (pwrite(fd, record, kRecordLength, offset) != kRecordLength) Fail("pwrite", path);
    }
    if (close(fd) != 0) Fail("close", path);
    if (unlink(path) != 0) Fail("unlink", path);
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
