/*
 * Tests the multipart body the request builder and BuildMultipart produce: file parts come before
 * form fields, each part opens with the boundary announced in Content-Type, and the body ends with
 * the closing boundary. A fixture gives each test its own temporary directory holding two small
 * files. A table-driven test then builds bodies with readable and unreadable contents and checks
 * that every file-backed stream is closed afterwards, whether the build succeeded or failed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sdk/rest/request.hpp"
#include "sdk_surface/rest/multipart.hpp"

namespace monitoring::sdk::rest {
namespace {

TEST(RequestBuild, MultipartHoldsFilePartsThenFormFields) {
  auto content = std::make_shared<std::istringstream>("FILEDATA");
  auto built = PostRequest("http://h/")
                   .Field("note", "hello")
                   .File("upload", File{"my \"quoted\\\" name.txt", content, ""})
                   .Build();
  ASSERT_TRUE(built) << built.error().message;
  const auto& type = built->headers.at("Content-Type").at(0);
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
  std::string boundary = type.substr(std::string("multipart/form-data; boundary=").size());
  const std::string& body = *built->body;
  // In the filename each quote becomes \" and each backslash becomes \\, so my "quoted\" name.txt
  // is written as my \"quoted\\\" name.txt; an empty content type is sent as
  // application/octet-stream.
  std::string filePart = "--" + boundary +
                         "\r\nContent-Disposition: form-data; name=\"upload\"; "
                         "filename=\"my \\\"quoted\\\\\\\" name.txt\"\r\n"
                         "Content-Type: application/octet-stream\r\n\r\nFILEDATA";
  std::string fieldPart =
      "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello";
  EXPECT_EQ(body, filePart + fieldPart + "\r\n--" + boundary + "--\r\n");
  // A form field travels only as its own part, never as URL-encoded text inside the body.
  EXPECT_EQ(body.find("note=hello"), std::string::npos);
}

namespace fs = std::filesystem;

// A stream buffer that fails when it is read.
class failingBuffer final : public std::streambuf {
 protected:
  // Any read through a stream built on this buffer reaches underflow, which throws instead of
  // supplying data.
  int_type underflow() override { throw std::runtime_error("device gone"); }
};

class MultipartContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and different tests from sharing a
    // directory.
    dir_ = fs::temp_directory_path() / ("multipart-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    std::ofstream(dir_ / "a.txt") << "AAA";
    std::ofstream(dir_ / "b.txt") << "BBB";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Every content that reads from a file is closed once the body is built or
// has failed, and a content that cannot be read fails the build.
TEST_F(MultipartContentTest, ContentsAreClosedAfterEveryBuildAndUnreadableOnesFail) {
  struct Case {
    const char* name;
    std::shared_ptr<std::istream> trouble;  // under field "a", before the files; null: none
    bool ok;
  };
  auto failing = std::make_shared<failingBuffer>();
  auto failedStream = std::make_shared<std::istringstream>("x");
  failedStream->setstate(std::ios::failbit);
  const Case cases[] = {
      {"every content readable", nullptr, true},
      {"a file that did not open", std::make_shared<std::ifstream>((dir_ / "missing.txt").string()), false},
      {"a stream that fails while it is read", std::make_shared<std::istream>(failing.get()), false},
      {"a stream that has already failed", failedStream, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = std::make_shared<std::ifstream>((dir_ / "a.txt").string());
    auto both = std::make_shared<std::fstream>((dir_ / "b.txt").string(), std::ios::in | std::ios::out);
    auto text = std::make_shared<std::istringstream>("TEXT");
    ASSERT_TRUE(in->is_open() && both->is_open());
    std::map<std::string, std::vector<File>> files{
        {"b", {File{"a.txt", in, ""}, File{"b.txt", both, ""}}},
        {"c", {File{"text", text, "text/plain"}, File{"nothing", nullptr, ""}}},
    };
    // Map keys sort, so a trouble stream under "a" is read before the files under "b" and "c"; the
    // checks after the build then show those later files are closed even though reading stopped
    // early.
    if (c.trouble) files["a"].push_back(File{"trouble", c.trouble, ""});
    auto built = BuildMultipart(files, {{"note", {"n"}}});
    EXPECT_FALSE(in->is_open());
    EXPECT_FALSE(both->is_open()) << "an fstream is closed as well";
    if (auto* file = dynamic_cast<std::ifstream*>(c.trouble.get())) {
      EXPECT_FALSE(file->is_open());
    }
    if (!c.ok) {
      ASSERT_FALSE(built);
      // The error names the failing part by its filename, here "trouble".
      EXPECT_EQ(built.error().message, "multipart: could not read file trouble");
      continue;
    }
    ASSERT_TRUE(built) << built.error().message;
    // A file with null content still yields a part carrying its filename.
    for (const char* part : {"AAA", "BBB", "TEXT", "filename=\"nothing\""}) {
      EXPECT_NE(built->body.find(part), std::string::npos) << part;
    }
  }
}

}  // namespace
}  // namespace monitoring::sdk::rest
