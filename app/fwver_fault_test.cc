// Runs the built fwver under the fault library (testing/fault_preload.cc),
// which makes one kind of call fail on cue, and sweeps the failing call over
// every call of that kind that a fault-free run makes. Whatever fails, fwver
// must not die by a signal, must report no version but a file's own, and
// must make every failure visible: a message in the report, or exit code 1
// with its message on standard error where the README says so.
//
// Each test has the cases it can run, and no other: a fault with the scenes
// it can strike. Where one strike covers what the later ones would do, the
// large images are struck once; the suite LongSweep strikes them at every
// call, as the suite fault-long.* that CI runs (cmake/tests.cmake).
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "read/block_read_ahead.h"
#include "platform/directory_search.h"
#include "testing/elf_builder.h"
#include "testing/header_builder.h"
#include "testing/image_builder.h"
#include "testing/process.h"

namespace {

namespace fs = std::filesystem;

// One image file of a scene and the version it holds. The image named "-"
// is no file: it comes to fwver's standard input through a pipe.
struct Image {
  std::string name;
  std::string content;
  std::string version;  // "" for a file that gives no version line
};

// Files in a scratch directory and the arguments fwver gets there.
struct Scene {
  const char* name;
  // Makes the files, when a test first writes them: listing the tests
  // makes none.
  std::vector<Image> (*files)();
  std::vector<std::string> args;
  bool listsDirectory;  // a pattern or the no-argument mode lists it
  bool forNotes = false;  // only for the sweeps with -v: nothing to lose without
  // Its image "-" comes through a pipe, which, cut short, cannot tell it
  // from one that ended there.
  bool pipes = false;
  // The threads fwver reads on. On more than one, the order of the calls,
  // and their number, change from run to run: a sweep then strikes calls
  // spread over those of the fault-free run, and a call it strikes may not
  // come at all.
  unsigned threads = 1;
};

// What a run may show when a call fails.
enum class Expect {
  kUnchanged,  // nothing at all: the report is exactly the fault-free one
  kVisible,    // anything lost is answered by a message or exit code 1
  kMayShrink,  // the same, but a version may go missing silently: the file
               // really was cut short before it was read
};

// A kind of fault of the library and what fwver must make of it.
struct FaultKind {
  const char* name;    // the library's FWVER_FAULT
  Expect expect;
  const char* stderrMessage;  // the message of exit code 1, when allowed
  bool ofListings;     // it strikes directory listings only
  bool ofNotes = false;  // it strikes the notes of -v only
  // Struck at call n, every call from n on meets it, and fwver takes each
  // such call alike whatever came before: the strike at call 1 does all
  // that a later one does.
  bool firstStrikeCoversAll = false;
};

struct SweepCase {
  FaultKind fault;
  Scene scene;
  bool everyCall = false;  // strike every call even where one covers all
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << c.fault.name << " " << c.scene.name;
}

const char kOutOfMemory[] = "fwver: out of memory\n";
const char kWriteError[] = "fwver: error writing standard output\n";

const FaultKind kFaults[] = {
    {"read_eio", Expect::kVisible, nullptr, false},
    {"read_short", Expect::kUnchanged, nullptr, false, false, true},
    {"read_eintr", Expect::kUnchanged, nullptr, false},
    {"read_eof", Expect::kMayShrink, nullptr, false},
    {"truncate", Expect::kMayShrink, nullptr, false},
    {"grow", Expect::kUnchanged, nullptr, false},
    {"readdir_eio", Expect::kVisible, nullptr, true},
    {"opendir_eacces", Expect::kVisible, nullptr, true},
    {"opendir_emfile", Expect::kVisible, nullptr, true},
    {"alloc", Expect::kVisible, kOutOfMemory, false},
    {"alloc_on", Expect::kVisible, kOutOfMemory, false},
    {"stdout", Expect::kVisible, kWriteError, false},
    {"stderr", Expect::kVisible, nullptr, false, true},
};

// `count` S3 data lines of 32 bytes from `address` on: text that carries
// no version.
std::string srecFiller(int count, uint32_t address) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += srecLine(3, address + 32 * static_cast<uint32_t>(i), filled(32, 0x5A)) + "\n";
  }
  return text;
}

// `count` ".sbin" records of `size` data bytes each that carry no version.
std::vector<std::string> sbinFiller(int count, size_t size) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    records.push_back(sbinRecord(0x1000 + 0x10000 * static_cast<uint32_t>(i),
                                 filled(size, 0x5A)));
  }
  return records;
}

// The records of `head`, then those of `tail`.
std::vector<std::string> joined(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// An S-record image with its version last, just large enough that fwver
// reads it ahead on threads (lines of 79 bytes).
std::string largeSrec() {
  const int lines = static_cast<int>(kReadAheadFromBytes / 79) + 1000;
  return srecFiller(lines, 0x400000) + srecLine(3, 0x3DC010, {30, 40, 10, 20}) + "\n";
}

// A ".sbin" of small records with its version last, just large enough that
// its walk reads ahead on threads (records of 30 bytes).
std::string largeSbin() {
  const int records = static_cast<int>(kReadAheadFromBytes / 30) + 2000;
  return sbinImage(joined(sbinFiller(records, 16), {sbinRecord(0x108010, {9, 8, 7, 6})}));
}

// The files of the directory scenes: two images, one beside them that is
// none, and a ".sbin" of two records.
std::vector<Image> directoryFiles() {
  return {
      {"x.srec", srecLine(1, 0x1000, {1}) + "\n" + srecLine(2, 0x86008, {0, 1, 2, 0}) + "\n",
       "2.0.0.1"},
      {"y.sbin", sbinImage({sbinRecord(0x2000, {1, 2}), sbinRecord(0x82000, {5, 6, 7, 8})}),
       "7.8.5.6"},
      {"z.srec", srecLine(2, 0x3D8010, {1, 0, 2, 0}) + "\n", "2.0.1.0"},
      {"notes.txt", "not an image", ""},
  };
}

// An ELF image with the version 1.2.3.4 at 0x82000, after its code.
std::string smallElf() {
  ElfBuilder elf(false, false);
  elf.loadSection(elf.addSection(".text", 0x80000, filled(64, 0xAA)), 0x80000);
  elf.loadSection(elf.addSection(".fw_version", 0x82000, {3, 4, 1, 2}), 0x82000);
  return elf.build();
}

// The scenes. The late S-record file spans two read blocks; the late
// ".sbin" makes the walk jump from header to header. Standard input comes
// through a pipe, which may fail, be cut at any read (read_eof) or be
// empty.
const std::vector<Scene>& scenes() {
  using Files = std::vector<Image>;
  static const std::vector<Scene> all = {
      {"SrecEarly",
       [] {
         return Files{{"early.srec",
                       srecLine(2, 0x82000, {3, 4, 1, 2}) + "\n" + srecFiller(20, 0x1000),
                       "1.2.3.4"}};
       },
       {"early.srec"}, false},
      {"SrecLate",
       [] {
         return Files{{"late.srec",
                       srecFiller(2600, 0x1000) + srecLine(3, 0x3DC010, {30, 40, 10, 20}) + "\n",
                       "10.20.30.40"}};
       },
       {"late.srec"}, false},
      {"SbinEarly",
       [] {
         return Files{{"early.sbin",
                       sbinImage(joined({sbinRecord(0x86008, {7, 0, 3, 1})}, sbinFiller(20, 8))),
                       "3.1.7.0"}};
       },
       {"early.sbin"}, false},
      {"SbinLate",
       [] {
         return Files{{"late.sbin",
                       sbinImage(joined(sbinFiller(8, 5000), {sbinRecord(0x108010, {9, 8, 7, 6})})),
                       "7.6.9.8"}};
       },
       {"late.sbin"}, false},
      {"NoVersions",
       [] {
         return Files{{"blank.sbin", sbinImage(sbinFiller(3, 8)), ""},
                      {"blank.srec", srecFiller(3, 0x1000), ""}};
       },
       {"blank.sbin", "blank.srec"}, false, true},
      {"DirectoryNoArguments", directoryFiles, {}, true},
      {"DirectoryWildcard", directoryFiles, {"*.s*"}, true},
      {"StdinSrec",
       [] {
         return Files{{"-", srecFiller(2600, 0x1000) + srecLine(3, 0x3DC010, {30, 40, 10, 20}) +
                                "\n",
                       "10.20.30.40"}};
       },
       {"-"}, false, false, true},
      {"StdinElf", [] { return Files{{"-", smallElf(), "1.2.3.4"}}; }, {"-", "--type", "elf"},
       false, false, true},
      {"StdinEmpty", [] { return Files{{"-", "", ""}}; }, {"-"}, false, false, true},
      {"SrecAhead", [] { return Files{{"large.srec", largeSrec(), "10.20.30.40"}}; },
       {"large.srec"}, false, false, false, 4},
      {"SbinAhead", [] { return Files{{"large.sbin", largeSbin(), "7.6.9.8"}}; },
       {"large.sbin"}, false, false, false, 4},
  };
  return all;
}

// Whether `fault` can strike `scene` at all.
bool strikes(const FaultKind& fault, const Scene& scene) {
  return !fault.ofListings || scene.listsDirectory;
}

// The cases of the report's sweep: all but those of -v.
bool reportFits(const FaultKind& fault, const Scene& scene) {
  return strikes(fault, scene) && !fault.ofNotes && !scene.forNotes;
}

// The cases of the JSON sweep: the faults that strike the reading.
bool jsonFits(const FaultKind& fault, const Scene& scene) {
  return fault.stderrMessage == nullptr && !fault.ofListings && !fault.ofNotes &&
         !scene.forNotes;
}

// The cases of the sweep with -v and --check: the faults that cut a reading
// short or lose notes. A pipe that ends early is no file that shrank.
bool checkFits(const FaultKind& fault, const Scene& scene) {
  const std::string kind = fault.name;
  return strikes(fault, scene) && ((kind == "read_eof" && !scene.pipes) || kind == "truncate" ||
                                   kind == "stderr");
}

// Every fault with every scene that `fits` it.
std::vector<SweepCase> casesWhere(bool (*fits)(const FaultKind&, const Scene&)) {
  std::vector<SweepCase> cases;
  for (const FaultKind& fault : kFaults) {
    for (const Scene& scene : scenes()) {
      if (fits(fault, scene)) cases.push_back({fault, scene});
    }
  }
  return cases;
}

// The cases of `fits` whose sweep strikes once, struck at every call: the
// long sweeps.
std::vector<SweepCase> longCasesWhere(bool (*fits)(const FaultKind&, const Scene&)) {
  std::vector<SweepCase> cases;
  for (SweepCase c : casesWhere(fits)) {
    if (c.fault.firstStrikeCoversAll && c.scene.threads > 1) {
      c.everyCall = true;
      cases.push_back(c);
    }
  }
  return cases;
}

// The lines of `text` that end with a line feed.
std::vector<std::string> completeLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The versions that the report lines of `out` give, by file name.
std::map<std::string, std::string> reportedVersions(const std::string& out) {
  std::map<std::string, std::string> versions;
  for (const std::string& line : completeLines(out)) {
    if (!startsWith(line, "Version: ")) continue;
    const size_t end = line.find(' ', 9);
    const size_t dash = line.find("- ", end);
    versions[line.substr(dash + 2)] = line.substr(9, end - 9);
  }
  return versions;
}

// The message lines of `out` ("Unable to ...").
std::vector<std::string> messages(const std::string& out) {
  std::vector<std::string> found;
  for (const std::string& line : completeLines(out)) {
    if (startsWith(line, "Unable to ")) found.push_back(line);
  }
  return found;
}

// Adds `part` to the name of an outcome, once.
void addTo(std::string* outcome, const std::string& part) {
  if (outcome->find(part) != std::string::npos) return;
  if (!outcome->empty()) *outcome += " + ";
  *outcome += part;
}

// Whether a message of `said` answers for the missing version of `name`.
bool answersFor(const std::vector<std::string>& said, const std::string& name) {
  for (const std::string& message : said) {
    if (message == "Unable to read " + name || message == "Unable to open " + name) {
      return true;
    }
    if (startsWith(message, "Unable to search ") &&
        wildcardMatch(message.substr(17), name)) {
      return true;
    }
  }
  return false;
}

// Runs a sweep's fwver and judges what it did; each test of the suite has
// a fixture of its own, for the cases it runs.
class FaultSweepTest : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    char name[] = "/tmp/fwver-fault-XXXXXX";
    root_ = mkdtemp(name);
    log_ = root_ + ".log";  // beside the scene, never listed by it
    files_ = GetParam().scene.files();
    if (GetParam().scene.threads > 1) {
      for (const Image& image : files_) {
        ASSERT_GE(image.content.size(), kReadAheadFromBytes)
            << image.name << " is too small to be read ahead";
      }
    }
  }
  void TearDown() override {
    fs::remove_all(root_);
    fs::remove(log_);
  }

  // Writes the scene's files afresh: a fault may have cut or grown them.
  // The image "-" goes to `options`, for the run's standard input.
  void makeScene(ProcessOptions* options) {
    for (const Image& image : files_) {
      if (image.name == "-") {
        options->stdinPipe = image.content;
        continue;
      }
      std::ofstream(root_ + "/" + image.name, std::ios::binary | std::ios::trunc)
          << image.content;
    }
  }

  // Runs fwver under the library with its call `n` failing (0: none), and
  // reads how many calls it counted and whether one failed.
  ProcessResult run(long n, long* calls, long* injected) {
    ProcessOptions options;
    makeScene(&options);
    fs::remove(log_);
    options.environment = {"LD_PRELOAD=" FWVER_FAULT_PRELOAD,
                           std::string("FWVER_FAULT=") + GetParam().fault.name,
                           "FWVER_FAULT_N=" + std::to_string(n),
                           "FWVER_FAULT_LOG=" + log_,
                           "FWVER_THREADS=" + std::to_string(GetParam().scene.threads)};
    std::vector<std::string> argv = {FWVER_EXE};
    argv.insert(argv.end(), options_.begin(), options_.end());
    const std::vector<std::string>& args = GetParam().scene.args;
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult result = runProcess(argv, root_, options);
    std::string word;
    *calls = *injected = -1;
    std::ifstream(log_) >> word >> *calls >> word >> *injected;
    return result;
  }

  // The calls a sweep strikes, of the `calls` of a fault-free run: every
  // one on one thread; on several, some spread over them, since the runs
  // read large files, or only the first where it covers all (the read of
  // every call one byte at a time) and the case is not a long sweep.
  std::vector<long> sweptCalls(long calls) const {
    const SweepCase& c = GetParam();
    if (c.scene.threads > 1 && c.fault.firstStrikeCoversAll && !c.everyCall) return {1};
    std::vector<long> points;
    const long step = c.scene.threads == 1 ? 1 : std::max(1L, calls / 40);
    for (long n = 1; n <= calls; n += step) points.push_back(n);
    return points;
  }

  // Checks the three rules on `result` against the fault-free `clean` run
  // and names the outcome.
  std::string judge(const ProcessResult& result, const ProcessResult& clean);

  std::string root_;
  std::string log_;
  std::vector<Image> files_;  // the scene's files
  std::vector<std::string> options_;  // fwver's options, before the scene's arguments
};

class ReportSweepTest : public FaultSweepTest {};
class JsonSweepTest : public FaultSweepTest {};
class CheckSweepTest : public FaultSweepTest {};

std::string FaultSweepTest::judge(const ProcessResult& result,
                                  const ProcessResult& clean) {
  const FaultKind& fault = GetParam().fault;
  EXPECT_EQ(result.signal, 0) << "killed by a signal";
  std::map<std::string, std::string> own;
  for (const Image& image : files_) own[image.name] = image.version;
  for (const auto& [name, version] : reportedVersions(result.out)) {
    EXPECT_EQ(version, own[name]) << "the version of " << name;
  }
  if (result.out == clean.out && result.exitCode == 0 && result.err.empty()) {
    return "unchanged";
  }
  EXPECT_NE(fault.expect, Expect::kUnchanged) << "the report changed";
  if (result.exitCode != 0) {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, fault.stderrMessage ? fault.stderrMessage : "(no exit 1)");
    return "exit 1: " + result.err.substr(0, result.err.find('\n'));
  }
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> said = messages(result.out);
  const std::vector<std::string> before = messages(clean.out);
  std::string outcome;
  for (const std::string& message : said) {
    if (std::find(before.begin(), before.end(), message) != before.end()) continue;
    addTo(&outcome, message.substr(0, message.find(' ', 10)));
  }
  const std::map<std::string, std::string> reported = reportedVersions(result.out);
  for (const auto& [name, version] : reportedVersions(clean.out)) {
    if (reported.count(name) > 0 || answersFor(said, name)) continue;
    EXPECT_EQ(fault.expect, Expect::kMayShrink) << name << " went missing in silence";
    addTo(&outcome, "version gone with the cut");
  }
  EXPECT_FALSE(outcome.empty()) << "the output changed without a word:\n" << result.out;
  return outcome;
}

TEST_P(ReportSweepTest, EveryFailingCallIsSoundAndVisible) {
  const SweepCase& c = GetParam();
  long calls, injected;
  const ProcessResult clean = run(0, &calls, &injected);
  ASSERT_EQ(clean.exitCode, 0) << endOf(clean);
  ASSERT_GT(calls, 0) << "the library saw no call to fail";
  ASSERT_EQ(injected, 0);
  for (const Image& image : files_) {
    if (!image.version.empty()) {
      EXPECT_EQ(reportedVersions(clean.out)[image.name], image.version) << image.name;
    }
  }
  std::map<std::string, int> outcomes;
  for (long n : sweptCalls(calls)) {
    long seen, hit;
    const ProcessResult result = run(n, &seen, &hit);
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls) + ": " +
                 endOf(result));
    if (c.scene.threads == 1) {
      EXPECT_GT(hit, 0) << "the run did not reach the call";
    }
    ++outcomes[judge(result, clean)];
    if (HasFailure()) break;
  }
  if (c.fault.expect == Expect::kVisible) {
    const auto unchanged = outcomes.find("unchanged");
    EXPECT_TRUE(unchanged == outcomes.end() || unchanged->second < calls)
        << "no failing call ever showed";
  }
  std::ostringstream summary;
  summary << c.fault.name << " on " << c.scene.name << ": " << calls << " points;";
  for (const auto& [outcome, count] : outcomes) summary << " " << outcome << " " << count;
  std::cout << "[ sweep    ] " << summary.str() << "\n";
  RecordProperty("sweep", summary.str());
}

// Whatever a fault does to the reading, every JSON object with a version
// says where its record stands, and the versions are the files' own.
TEST_P(JsonSweepTest, EveryJsonVersionHasItsPlace) {
  options_ = {"--json"};
  long calls, injected;
  run(0, &calls, &injected);
  ASSERT_GT(calls, 0);
  std::map<std::string, std::string> own;
  for (const Image& image : files_) own[image.name] = image.version;
  std::vector<long> points = sweptCalls(calls);
  points.insert(points.begin(), 0);
  for (long n : points) {
    long seen;
    const ProcessResult result = run(n, &seen, &injected);
    SCOPED_TRACE("call " + std::to_string(n) + ": " + endOf(result));
    EXPECT_EQ(result.exitCode, 0);
    for (const std::string& line : completeLines(result.out)) {
      if (line.find("\"outcome\":\"version\"") == std::string::npos) continue;
      EXPECT_EQ(line.find("null"), std::string::npos) << line;
      const bool placed = line.find("\"line\":") != std::string::npos ||
                          line.find("\"offset\":") != std::string::npos;
      EXPECT_TRUE(placed) << line;
      const size_t name = line.find("\"name\":\"") + 8;
      const size_t version = line.find("\"version\":\"") + 11;
      EXPECT_EQ(line.substr(version, line.find('"', version) - version),
                own[line.substr(name, line.find('"', name) - name)])
          << line;
    }
    if (HasFailure()) break;
  }
}

// With -v and --check, a reading cut short by the file's early end, and
// notes that cannot be written, are trouble (2): a version that went
// missing is told as the file's shrinking, never as a file without one.
TEST_P(CheckSweepTest, CheckCountsCutReadingsAndLostNotesAsTrouble) {
  const std::string kind = GetParam().fault.name;
  options_ = {"-v", "--check"};
  long calls, injected;
  const ProcessResult clean = run(0, &calls, &injected);
  ASSERT_GT(calls, 0) << "the library saw no call to fail";
  for (long n : sweptCalls(calls)) {
    long seen, hit;
    const ProcessResult result = run(n, &seen, &hit);
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls) + ": " +
                 endOf(result));
    EXPECT_EQ(result.signal, 0);
    const std::map<std::string, std::string> reported = reportedVersions(result.out);
    for (const auto& [name, version] : reportedVersions(clean.out)) {
      if (reported.count(name) > 0) continue;
      EXPECT_NE(result.err.find(name + ": the file shrank while it was read ("),
                std::string::npos)
          << result.err;
    }
    // Notes lost (standard error then holds only those before the fault),
    // or a shrinking told: trouble. Anything else: the clean run's status.
    const bool trouble = (kind == "stderr" && result.err != clean.err) ||
                         result.err.find(": the file shrank while it was read (") !=
                             std::string::npos;
    EXPECT_EQ(result.exitCode, trouble ? 2 : clean.exitCode) << result.err;
    if (HasFailure()) break;
  }
}

// A read that the system fails is told with the system's reason in -v and
// JSON; the text report's line is the same as ever.
TEST(ReadFailureTest, NamesTheSystemsReason) {
  char name[] = "/tmp/fwver-fault-XXXXXX";
  const std::string root = mkdtemp(name);
  std::ofstream(root + "/f.srec", std::ios::binary) << srecFiller(4, 0x1000);
  const char kReason[] = "reading the file failed after it was opened: input/output error";
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    bool standardInput = false;  // f.srec is standard input, read in place
  } cases[] = {
      {{"-v", "f.srec"}, "Unable to read f.srec\n", std::string("f.srec: ") + kReason + "\n"},
      {{"-v", "--type", "srec", "-"}, "Unable to read -\n", std::string("-: ") + kReason + "\n",
       true},
      {{"--json", "f.srec"},
       std::string("{\"name\":\"f.srec\",\"kind\":\"srec\",\"outcome\":\"unable_to_read\","
                   "\"reason\":\"") + kReason + "\",\"reason_code\":\"read_failed\"}\n",
       ""},
  };
  for (const auto& c : cases) {
    ProcessOptions options;
    options.environment = {"LD_PRELOAD=" FWVER_FAULT_PRELOAD, "FWVER_FAULT=read_eio",
                           "FWVER_FAULT_N=1", "FWVER_THREADS=1"};
    if (c.standardInput) options.stdinPath = root + "/f.srec";
    std::vector<std::string> argv = {FWVER_EXE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult result = runProcess(argv, root, options);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitCode, 0);
  }
  fs::remove_all(root);
}

// A read of --scan that fails, at whichever read it comes, leaves no
// header of the file behind: the file is "Unable to read", or, struck past
// the last read, the run is the fault-free one.
TEST(ScanFaultTest, AFailedReadOfAScanLeavesNoHeader) {
  char name[] = "/tmp/fwver-fault-XXXXXX";
  const std::string root = mkdtemp(name);
  const Bytes image = mcubootImage(McubootValues());
  std::ofstream(root + "/m.bin", std::ios::binary)
      << std::string(image.begin(), image.end());
  std::string hex;
  for (size_t at = 0; at < image.size(); at += 16) {
    hex += ihexLine(0, static_cast<uint16_t>(0x100 + at),
                    Bytes(image.begin() + at, image.begin() + std::min(at + 16, image.size()))) +
           "\n";
  }
  std::ofstream(root + "/m.hex", std::ios::binary) << hex;
  for (const std::string file : {"m.bin", "m.hex"}) {
    const std::string line = file == "m.bin" ? "\nVersion: 1.4.2+7 - m.bin [mcuboot@0x0]\n"
                                             : "\nVersion: 1.4.2+7 - m.hex [mcuboot@0x100]\n";
    bool passed = false;  // struck past the last read
    int struck = 0;
    for (int n = 1; n < 40 && !passed; ++n) {
      SCOPED_TRACE(file + ", read " + std::to_string(n));
      ProcessOptions options;
      options.environment = {"LD_PRELOAD=" FWVER_FAULT_PRELOAD, "FWVER_FAULT=read_eio",
                             "FWVER_FAULT_N=" + std::to_string(n), "FWVER_THREADS=1"};
      const ProcessResult result = runProcess({FWVER_EXE, "--scan", file}, root, options);
      passed = result.out == line;
      struck += !passed;
      if (!passed) EXPECT_EQ(result.out, "Unable to read " + file + "\n");
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.exitCode, 0);
    }
    EXPECT_TRUE(passed) << file << ": every read failed";
    EXPECT_GT(struck, 0) << file << ": no read struck";
  }
  fs::remove_all(root);
}

// A thread of the pool that cannot be started leaves its work to the
// others: whichever start fails first, the run writes what it writes
// without the fault.
TEST(ThreadStartTest, AThreadThatCannotStartChangesNothing) {
  char name[] = "/tmp/fwver-fault-XXXXXX";
  const std::string root = mkdtemp(name);
  for (int i = 0; i < 40; ++i) {
    std::ofstream(root + "/f" + std::to_string(i) + ".srec", std::ios::binary)
        << srecFiller(i % 5, 0x1000) << srecLine(2, 0x82000, {3, 4, 1, uint8_t(i)}) << "\n";
  }
  const std::vector<std::string> argv = {FWVER_EXE, "--check", "*.srec"};
  ProcessOptions clean;
  clean.environment = {"FWVER_THREADS=8"};
  const ProcessResult expected = runProcess(argv, root, clean);
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  for (const char* n : {"1", "2", "5"}) {
    ProcessOptions options;
    options.environment = {"LD_PRELOAD=" FWVER_FAULT_PRELOAD, "FWVER_FAULT=thread_start",
                           std::string("FWVER_FAULT_N=") + n, "FWVER_THREADS=8"};
    const ProcessResult result = runProcess(argv, root, options);
    EXPECT_EQ(result.out, expected.out) << "from start " << n;
    EXPECT_EQ(result.err, "") << "from start " << n;
    EXPECT_EQ(result.exitCode, 0) << "from start " << n;
  }
  fs::remove_all(root);
}

std::string sweepName(const ::testing::TestParamInfo<SweepCase>& info) {
  return std::string(info.param.fault.name) + "_" + info.param.scene.name;
}

INSTANTIATE_TEST_SUITE_P(Sweep, ReportSweepTest, ::testing::ValuesIn(casesWhere(reportFits)),
                         sweepName);
INSTANTIATE_TEST_SUITE_P(Sweep, JsonSweepTest, ::testing::ValuesIn(casesWhere(jsonFits)),
                         sweepName);
INSTANTIATE_TEST_SUITE_P(Sweep, CheckSweepTest, ::testing::ValuesIn(casesWhere(checkFits)),
                         sweepName);
INSTANTIATE_TEST_SUITE_P(LongSweep, ReportSweepTest,
                         ::testing::ValuesIn(longCasesWhere(reportFits)), sweepName);
INSTANTIATE_TEST_SUITE_P(LongSweep, JsonSweepTest, ::testing::ValuesIn(longCasesWhere(jsonFits)),
                         sweepName);

}  // namespace
