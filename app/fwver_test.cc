// The run of the tool on test doubles of the platform.
#include "app/fwver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/image_formats.h"
#include "app/options.h"
#include "platform/memory_disk.h"
#include "platform/platform.h"
#include "testing/image_builder.h"
#include "version/version_class.h"

namespace {

// A start-up that fails at the step it is told to.
class FakeStartUp : public StartUp {
 public:
  bool moduleHandle = true;
  bool framework = true;
  bool takeModuleHandle() override { return moduleHandle; }
  bool startFramework() override { return framework; }
};

class RunFwverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_.addFile("a.srec", srecLine(2, 0x82000, {3, 4, 1, 2}) + "\n");
    disk_.addFile("b.sbin", sbinImage({sbinRecord(0x86008, {30, 40, 10, 20})}));
  }

  int run(const std::vector<std::string>& args) {
    Platform platform{startUp_, disk_, out_, err_};
    return runFwver(args, platform);
  }

  FakeStartUp startUp_;
  MemoryDisk disk_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(RunFwverTest, NoModuleHandleWritesOnlyTheFatalMessage) {
  startUp_.moduleHandle = false;
  EXPECT_EQ(run({"fwver"}), 1);
  EXPECT_EQ(out_.str(), "Fatal Error: GetModuleHandle failed\n");
}

TEST_F(RunFwverTest, FailedFrameworkStartExaminesNoFile) {
  startUp_.framework = false;
  EXPECT_EQ(run({"fwver", "a.srec"}), 1);
  EXPECT_EQ(out_.str(), "Fatal Error: MFC initialization failed\n");
}

TEST_F(RunFwverTest, WithoutArgumentsReportsSrecFilesBeforeSbinFiles) {
  disk_.addFile("0.sbin", sbinImage({sbinRecord(0x82000, {0, 0, 0, 0})}));
  EXPECT_EQ(run({"fwver"}), 0);
  EXPECT_EQ(out_.str(),
            "\nVersion: 1.2.3.4     - a.srec\n"
            "Version: 0.0.0.0     - 0.sbin\n"
            "Version: 10.20.30.40 - b.sbin\n");
}

TEST_F(RunFwverTest, ArgumentsAreDispatchedByExtensionInTheirOrder) {
  disk_.addFile("notes.txt", "");
  EXPECT_EQ(run({"fwver", "b.sbin", "notes.txt", "a.srec", "b.sbin"}), 0);
  EXPECT_EQ(out_.str(),
            "Invalid Command Line - unknown file type\n"
            "Version: 10.20.30.40 - b.sbin\n"
            "Version: 1.2.3.4     - a.srec\n"
            "Version: 10.20.30.40 - b.sbin\n");
}

TEST_F(RunFwverTest, CheckTellsWhatTheRunCameTo) {
  disk_.addFile("blank.sbin", sbinImage({sbinRecord(0x1000, {1, 2, 3, 4})}));
  disk_.addFile("notes.txt", "");
  disk_.addDirectory("dir.srec");
  disk_.addFailingFile("bad.srec", "S00600004844521B\n", 3);
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"--check", "a.srec", "b.sbin"}, 0},
      {{"--check"}, 2},  // dir.srec cannot be opened
      {{"--check", "*.sbin"}, 1},
      {{"--check", "a.srec", "blank.sbin"}, 1},
      {{"--check", "a.srec", "missing.srec"}, 2},
      {{"--check", "a.srec", "notes.txt"}, 2},
      {{"--check", "dir.srec"}, 2},
      {{"--check", "bad.srec"}, 2},
      {{"--check", "--json", "blank.sbin"}, 1},
      {{"a.srec", "missing.srec", "blank.sbin"}, 0},  // without --check: 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = {"fwver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run(args), c.exitCode);
  }
}

TEST_F(RunFwverTest, TheBuiltInPatternsCountAsOne) {
  MemoryDisk onlySbin;
  onlySbin.addFile("b.sbin", sbinImage({sbinRecord(0x86008, {30, 40, 10, 20})}));
  Platform platform{startUp_, onlySbin, out_, err_};
  EXPECT_EQ(runFwver({"fwver", "--check", "--json"}, platform), 0);
  EXPECT_EQ(out_.str().find("no_match"), std::string::npos);

  MemoryDisk empty;
  Platform none{startUp_, empty, out_, err_};
  out_.str("");
  EXPECT_EQ(runFwver({"fwver", "--check", "--json"}, none), 2);
  EXPECT_EQ(out_.str(),
            "{\"name\":\"*.srec\",\"kind\":null,\"outcome\":\"no_match\","
            "\"reason\":\"nothing matches\",\"reason_code\":\"no_match\"}\n"
            "{\"name\":\"*.sbin\",\"kind\":null,\"outcome\":\"no_match\","
            "\"reason\":\"nothing matches\",\"reason_code\":\"no_match\"}\n");
}

TEST_F(RunFwverTest, VerboseExplainsOnStandardErrorAndLeavesTheReport) {
  disk_.addFile("blank.sbin", sbinImage({sbinRecord(0x1000, {1, 2, 3, 4})}));
  disk_.addFile("notes.txt", "");
  EXPECT_EQ(run({"fwver", "-v", "a.srec", "blank.sbin", "notes.txt", "gone.srec"}), 0);
  EXPECT_EQ(out_.str(),
            "Invalid Command Line - unknown file type\nVersion: 1.2.3.4 - a.srec\n");
  EXPECT_EQ(err_.str(),
            "blank.sbin: no record starts at a version location (0x82000, 0x86000, "
            "0x86008, 0x108010, 0x3D8010, 0x3DC010)\n"
            "notes.txt: unknown file type: only .srec, .s19, .s28, .s37, .mot, .sx, .sbin, .hex, "
            ".ihex, .ihx, .mcs, .a43, .elf, .axf, .out, .bin, .uf2 and .dfu files are read\n"
            "gone.srec: no such file\n");
}

// Standard input, "-": read as --type's format or as its first bytes tell,
// reported as "-" in the order of the arguments; refused with a reason
// when neither names its format.
TEST_F(RunFwverTest, StandardInputIsReadByTypeOrFirstBytes) {
  const std::string hex = ihexLine(4, 0, {0x00, 0x08}) + "\n" +
                          ihexLine(0, 0x2000, {7, 8, 5, 6}) + "\n" + ihexLine(1, 0, {}) + "\n";
  const std::string sbin = sbinImage({sbinRecord(0x86008, {30, 40, 10, 20})});
  const char* const kReport = "\nVersion: 5.6.7.8 - -\n";
  const std::string kUnknown = "Invalid Command Line - unknown file type";
  const struct {
    const char* name;
    std::optional<std::string> input;  // none: the disk has no standard input
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int exitCode;
  } cases[] = {
      {"ihex by ':'", hex, {"-"}, kReport, "", 0},
      {"srec by 'S'", srecLine(2, 0x82000, {7, 8, 5, 6}) + "\n", {"-"}, kReport, "", 0},
      {"sbin by --type", sbin, {"--type", "sbin", "-"}, "\nVersion: 10.20.30.40 - -\n", "", 0},
      {"--type over the first bytes", hex, {"-v", "--type", "srec", "-"}, "",
       "-: not S-record text: no line starts with 'S'\n", 0},
      {"among patterns", hex, {"a.srec", "-", "b.sbin"},
       "\nVersion: 1.2.3.4     - a.srec\nVersion: 5.6.7.8     - -\n"
       "Version: 10.20.30.40 - b.sbin\n", "", 0},
      {"no format by its bytes", sbin, {"-v", "--check", "-", "a.srec"},
       kUnknown + "\nVersion: 1.2.3.4 - a.srec\n", "-: " + standardInputTypeReason(false) + "\n",
       2},
      {"empty", std::string(), {"-v", "-"}, kUnknown, "-: " + standardInputTypeReason(true) + "\n",
       0},
      {"no standard input", std::nullopt, {"--check", "-v", "-"}, "Unable to open -\n",
       "-: no standard input\n", 2},
      {"JSON", hex, {"--json", "-"},
       "{\"name\":\"-\",\"kind\":\"ihex\",\"outcome\":\"version\",\"version\":\"5.6.7.8\","
       "\"numbers\":[5,6,7,8],\"address\":\"0x82000\",\"line\":2}\n", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    disk.addFile("a.srec", srecLine(2, 0x82000, {3, 4, 1, 2}) + "\n");
    disk.addFile("b.sbin", sbin);
    if (c.input) disk.setStandardInput(*c.input);
    std::ostringstream out, err;
    Platform platform{startUp_, disk, out, err, 4};
    std::vector<std::string> args = {"fwver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(runFwver(args, platform), c.exitCode);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(disk.standardInputOpens(), 1);
    EXPECT_EQ(disk.openFiles(), 0);
  }
}

// A pipe whose reading fails is a file that cannot be read.
TEST_F(RunFwverTest, AFailedReadOfStandardInputIsTold) {
  disk_.failStandardInput("reading standard input failed: input/output error");
  EXPECT_EQ(run({"fwver", "--check", "-v", "-", "a.srec"}), 2);
  EXPECT_EQ(out_.str(), "Unable to read -\n\nVersion: 1.2.3.4 - a.srec\n");
  EXPECT_EQ(err_.str(), "-: reading standard input failed: input/output error\n");
}

// --type reads every match as its format, whatever the name says.
TEST_F(RunFwverTest, TypeReadsEveryMatchAsItsFormat) {
  disk_.addFile("fw.txt", srecLine(2, 0x82000, {7, 8, 5, 6}) + "\n");
  disk_.addFile("fw", srecLine(2, 0x82000, {0, 0, 9, 9}) + "\n");
  EXPECT_EQ(run({"fwver", "-v", "--type", "srec", "fw.txt", "fw", "b.sbin"}), 0);
  EXPECT_EQ(out_.str(), "\nVersion: 5.6.7.8 - fw.txt\nVersion: 9.9.0.0 - fw\n");
  EXPECT_EQ(err_.str(), "b.sbin: not S-record text: no line starts with 'S'\n");
}

TEST_F(RunFwverTest, AnUnknownOptionStopsTheRunUnlessItNamesAnEntry) {
  disk_.addFile("-x.srec", srecLine(2, 0x82000, {3, 4, 1, 2}) + "\n");
  EXPECT_EQ(run({"fwver", "a.srec", "-x"}), 2);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "fwver: unknown option '-x' (fwver --help lists the options)\n");
  err_.str("");
  EXPECT_EQ(run({"fwver", "-x.srec", "--", "-y"}), 0);
  EXPECT_EQ(out_.str(), "\nVersion: 1.2.3.4 - -x.srec\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(RunFwverTest, HelpAndVersionExamineNothing) {
  EXPECT_EQ(run({"fwver", "a.srec", "--version"}), 0);
  EXPECT_EQ(out_.str(), std::string("fwver ") + fwverVersion() + "\n");
  out_.str("");
  EXPECT_EQ(run({"fwver", "-h", "a.srec"}), 0);
  EXPECT_EQ(out_.str(), usageText());
}

TEST_F(RunFwverTest, AFailedListingIsToldAtOnceAndWhatItReadIsExamined) {
  // The memory disk lists backwards: b.sbin is read, a.srec is lost.
  disk_.failListing("", 1, "input/output error");
  EXPECT_EQ(run({"fwver"}), 0);
  EXPECT_EQ(out_.str(),
            "Unable to search *.srec\n"
            "Unable to search *.sbin\n"
            "\nVersion: 10.20.30.40 - b.sbin\n");
}

TEST_F(RunFwverTest, AFailedListingOfAPatternComesBeforeItsMatches) {
  disk_.addUnreadable("sub/x.srec");
  disk_.addFile("sub/a.srec", "");
  disk_.failListing("sub/", 1, "input/output error");
  EXPECT_EQ(run({"fwver", "sub/*", "a.srec", "nodir/*"}), 0);
  EXPECT_EQ(out_.str(),
            "Unable to search sub/*\n"
            "Unable to open sub/x.srec\n"
            "\nVersion: 1.2.3.4 - a.srec\n");
}

// A disk that counts the listings asked of another one.
class ListingCounter : public Disk {
 public:
  explicit ListingCounter(Disk& disk) : disk_(disk) {}

  int listings = 0;

  using Disk::openForRead;
  std::unique_ptr<File> openForRead(const std::string& name, std::string* error) override {
    return disk_.openForRead(name, error);
  }
  DirectoryListing listDirectory(const std::string& directory) override {
    ++listings;
    return disk_.listDirectory(directory);
  }
  std::optional<std::string> findEntry(const std::string& directory,
                                       const std::string& name) override {
    return disk_.findEntry(directory, name);
  }

 private:
  Disk& disk_;
};

TEST_F(RunFwverTest, EachDirectoryIsListedOnce) {
  disk_.addFile("sub/c.srec", srecLine(2, 0x82000, {7, 8, 5, 6}) + "\n");
  const struct {
    std::vector<std::string> args;
    int listings;
  } cases[] = {
      {{}, 1},  // "*.srec" and "*.sbin" share the listing
      {{"*.srec", "sub/*", "*.sbin", "sub/*.srec", "*.srec"}, 2},
      {{"a.srec", "b.sbin", "sub/c.srec"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ListingCounter counter(disk_);
    Platform platform{startUp_, counter, out_, err_};
    std::vector<std::string> args = {"fwver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(runFwver(args, platform), 0);
    EXPECT_EQ(counter.listings, c.listings);
  }
}

// A disk whose opens wait at a gate until `crowd` of them are under way at
// once; from then on every open goes straight through. A run that never
// opens that many files at once waits out the fallback, once, and fails
// the test instead of hanging it. Like the Windows disk, it refuses to open
// a file that is open already, and counts the clash. Its files are opened
// and closed one at a time, as the memory disk needs.
class GateDisk : public Disk {
 public:
  GateDisk(Disk& disk, int crowd) : disk_(disk), crowd_(crowd) {}

  // The most opens that were under way at once.
  int mostAtOnce() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return mostAtOnce_;
  }
  // The opens refused because their file was open already.
  int clashes() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return clashes_;
  }

  // As the Windows disk does, it opens a file for one reader at a time.
  bool opensShared() const override { return false; }

  using Disk::openForRead;
  std::unique_ptr<File> openForRead(const std::string& name, std::string* error) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!openNames_.insert(name).second) {
      ++clashes_;
      return refuseOpen(error, "the file is open already");
    }
    mostAtOnce_ = std::max(mostAtOnce_, ++underWay_);
    if (underWay_ >= crowd_) {
      open_ = true;
      gate_.notify_all();
    }
    if (!gate_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; })) open_ = true;
    --underWay_;
    std::unique_ptr<File> file = disk_.openForRead(name, error);
    if (file == nullptr) {
      openNames_.erase(name);
      return nullptr;
    }
    return std::make_unique<GuardedFile>(std::move(file), *this, name);
  }
  DirectoryListing listDirectory(const std::string& directory) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return disk_.listDirectory(directory);
  }
  std::optional<std::string> findEntry(const std::string& directory,
                                       const std::string& name) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return disk_.findEntry(directory, name);
  }

 private:
  // A file of the other disk, closed under the gate's lock.
  class GuardedFile : public File {
   public:
    GuardedFile(std::unique_ptr<File> file, GateDisk& disk, std::string name)
        : file_(std::move(file)), disk_(disk), name_(std::move(name)) {}
    ~GuardedFile() override {
      const std::lock_guard<std::mutex> lock(disk_.mutex_);
      file_.reset();
      disk_.openNames_.erase(name_);
    }
    int64_t readAt(uint64_t offset, void* buffer, size_t size) override {
      return file_->readAt(offset, buffer, size);
    }
    uint64_t size() const override { return file_->size(); }

   private:
    std::unique_ptr<File> file_;
    GateDisk& disk_;
    const std::string name_;
  };

  Disk& disk_;
  const int crowd_;
  std::mutex mutex_;
  std::condition_variable gate_;
  std::set<std::string> openNames_;  // from their open to their close
  int underWay_ = 0;
  int mostAtOnce_ = 0;
  int clashes_ = 0;
  bool open_ = false;
};

// On four threads a run has four files open at once, whichever patterns
// they come from, one file each included, and still reports them in the
// order of its arguments.
TEST_F(RunFwverTest, FilesAreReadSeveralAtOnceAndReportedInOrder) {
  disk_.addFile("c.srec", srecLine(2, 0x82000, {7, 8, 5, 6}) + "\n");
  disk_.addFile("d.sbin", sbinImage({sbinRecord(0x82000, {0, 0, 9, 9})}));
  const struct {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{},
       "\nVersion: 1.2.3.4     - a.srec\n"
       "Version: 5.6.7.8     - c.srec\n"
       "Version: 10.20.30.40 - b.sbin\n"
       "Version: 9.9.0.0     - d.sbin\n"},
      {{"d.sbin", "a.srec", "missing.srec", "b.sbin", "c.srec", "a.srec"},
       "\nVersion: 9.9.0.0     - d.sbin\n"
       "Version: 1.2.3.4     - a.srec\n"
       "Version: 10.20.30.40 - b.sbin\n"
       "Version: 5.6.7.8     - c.srec\n"
       "Version: 1.2.3.4     - a.srec\n"},
      {{"*.sbin", "c.srec", "a.srec"},
       "\nVersion: 10.20.30.40 - b.sbin\n"
       "Version: 9.9.0.0     - d.sbin\n"
       "Version: 5.6.7.8     - c.srec\n"
       "Version: 1.2.3.4     - a.srec\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    GateDisk gate(disk_, 4);
    std::ostringstream out;
    Platform platform{startUp_, gate, out, err_, 4};
    std::vector<std::string> args = {"fwver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(runFwver(args, platform), 0);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(gate.mostAtOnce(), 4);
    EXPECT_EQ(gate.clashes(), 0);
  }
  EXPECT_EQ(err_.str(), "");
}

// A file that two arguments name is read by one thread at a time: the
// Windows disk cannot open it twice.
// The first three reads are held until they are all under way.
TEST_F(RunFwverTest, ReadsAFileOfTwoArgumentsOnOneThreadAtATime) {
  disk_.addFile("sub/a.srec", srecLine(2, 0x82000, {3, 4, 1, 2}) + "\n");
  disk_.addFile("c.srec", srecLine(2, 0x82000, {7, 8, 5, 6}) + "\n");
  for (int round = 0; round < 20; ++round) {
    GateDisk gate(disk_, 3);
    std::ostringstream out;
    Platform platform{startUp_, gate, out, err_, 4};
    EXPECT_EQ(runFwver({"fwver", "sub/a.srec", "sub/*.srec", "b.sbin", "c.srec"}, platform), 0);
    EXPECT_EQ(out.str(),
              "\nVersion: 1.2.3.4     - sub/a.srec\n"
              "Version: 1.2.3.4     - sub/a.srec\n"
              "Version: 10.20.30.40 - b.sbin\n"
              "Version: 5.6.7.8     - c.srec\n");
    EXPECT_EQ(gate.clashes(), 0);
  }
}

}  // namespace
