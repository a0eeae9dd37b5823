// What ended one reading of a file, for every reader of images.
#ifndef FWVER_READ_READ_END_H_
#define FWVER_READ_READ_END_H_

enum class ReadEnd {
  kStopped,  // the reader's caller found what it looked for
  kEnd,      // the file (or its text) ended
  kError,    // a read failed
  kShrank,   // the file ended before the size it had when it was opened
};

#endif  // FWVER_READ_READ_END_H_
