#include <gtest/gtest.h>

#include <sstream>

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
  std::string filePart = "--" + boundary +
                         "\r\nContent-Disposition: form-data; name=\"upload\"; "
                         "filename=\"my \\\"quoted\\\\\\\" name.txt\"\r\n"
                         "Content-Type: application/octet-stream\r\n\r\nFILEDATA";
  std::string fieldPart =
      "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello";
  EXPECT_EQ(body, filePart + fieldPart + "\r\n--" + boundary + "--\r\n");
  EXPECT_EQ(body.find("note=hello"), std::string::npos);
}

}  // namespace
}  // namespace monitoring::sdk::rest
