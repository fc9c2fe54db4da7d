/* What both baselines share: the count read from standard input, the name of
   file N in the directory named by TEMP, and the progress line of file N.
   The progress lines go through stdio, fully buffered when standard output is
   not a terminal, so a baseline spends as little as possible on them. */
#ifndef MORVALEN_BENCH_BASELINE_COMMON_H
#define MORVALEN_BENCH_BASELINE_COMMON_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kRecordLength = 36, kMaxFiles = 255, kMaxPath = 4096 };

/* The count typed on standard input ("255\r\n"); anything unreadable is 0.
   A count above kMaxFiles is cut to it: the baselines only measure. */
static int ReadFileCount(void) {
  char line[64];
  ssize_t got = read(0, line, sizeof line - 1);
  if (got <= 0) return 0;
  line[got] = '\0';
  long count = strtol(line, NULL, 10);
  if (count < 0) return 0;
  return count > kMaxFiles ? kMaxFiles : (int)count;
}

/* TEMP + "/_T" + three digits + ".TMP"; TEMP unset means the current
   directory. */
static void FileName(char* path, size_t size, int index) {
  const char* temp = getenv("TEMP");
  if (temp == NULL || temp[0] == '\0') {
    snprintf(path, size, "_T%03d.TMP", index);
  } else {
    snprintf(path, size, "%s/_T%03d.TMP", temp, index);
  }
}

/* " 36  N " and CR LF: the line the program prints before it opens file N. */
static void PrintProgressLine(int index) {
  printf(" 36  %d \r\n", index);
}

static void Fail(const char* what, const char* path) {
  fflush(stdout);
  fprintf(stderr, "baseline: %s failed: %s\n", what, path);
  exit(2);
}

#endif
