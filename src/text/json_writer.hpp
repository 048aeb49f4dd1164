#pragma once
// JSON text written from a value handed over piece by piece: the one layout
// of every JSON text the program writes (Go's Marshal and MarshalIndent with
// two blanks). ToJSONText hands a parsed value to it; readers that walk a
// document once hand theirs over without building a tree of it first. By
// default members come out in ascending byte order of their keys, whatever
// order they come in, as a map's members do.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/json_text.hpp"

namespace monitoring::text {

// A JSON value handed over in the order of its text: an object as
// BeginObject, then Key and the member's value for each member, then
// EndObject; an array as BeginArray, its elements, then EndArray.
class JSONValueSink {
 public:
  virtual ~JSONValueSink() = default;

  virtual void BeginObject() = 0;
  // The key's text must stay valid until its object ends.
  virtual void Key(std::string_view key) = 0;
  // False when two members of the object have the same key: a map keeps one
  // of them, and which one is for the caller's decoding to say, not for the
  // writer to guess.
  virtual bool EndObject() = 0;
  virtual void BeginArray() = 0;
  virtual void EndArray() = 0;
  virtual void String(std::string_view text) = 0;
  virtual void Number(double number) = 0;
  // A number already in its JSON text (an integer, or a number kept as read).
  virtual void NumberText(std::string_view text) = 0;
  virtual void Bool(bool flag) = 0;
  virtual void Null() = 0;
};

// Hands a parsed value to the sink. An object's members come in the value's
// own order: a map's (ascending keys) or, for an ordered value, the order
// they were added in. Integers and numbers kept as read go as their text.
void HandOverJSON(const nlohmann::json& value, JSONValueSink& sink);
void HandOverJSON(const nlohmann::ordered_json& value, JSONValueSink& sink);

class JSONTextWriter final : public JSONValueSink {
 public:
  // depth: the nesting depth of the values handed over, for the indentation
  // (1 for the elements of an indented array whose brackets the caller writes).
  explicit JSONTextWriter(const JsonTextOptions& options, int depth = 0) : options_(options), depth_(depth) {}

  // Members are written in the order they come (a record's fields), not sorted.
  void KeepMemberOrder() { sortMembers_ = false; }

  // Where the text of the next values goes.
  void WriteTo(std::string& out) { out_ = &out; }
  // Forgets the containers still open (a value given up half-way).
  void Reset() {
    open_.clear();
    members_.clear();
  }

  void BeginObject() override;
  void Key(std::string_view key) override;
  bool EndObject() override;
  void BeginArray() override;
  void EndArray() override;
  void String(std::string_view text) override;
  void Number(double number) override;
  void Bool(bool flag) override;
  void Null() override;
  void NumberText(std::string_view text) override;

 private:
  struct Open {
    std::size_t bracket;  // where its "{" or "[" is in the text
    std::size_t base;     // its first member in members_
    std::size_t count;    // elements of an array
    int depth;
    bool object;
    bool sorted;  // members so far in strictly ascending key order
  };
  struct Member {
    std::string_view key;
    std::size_t start;  // its key's text
    std::size_t end;    // the end of its value's text
  };

  void BeforeValue();
  // The comma (when `comma`) and the line break and indentation of `depth`.
  void Separate(bool comma, int depth);
  // The same written at `at`, which has SeparatorRoom(depth) bytes of room;
  // answers where it ends.
  char* PutSeparator(char* at, bool comma, int depth) const;
  std::size_t SeparatorRoom(int depth) const;
  void AfterValue();
  void Newline(int depth);
  void Append(std::string_view text);
  bool SortMembers(const Open& object);

  std::string* out_ = nullptr;
  JsonTextOptions options_;
  int depth_;
  bool sortMembers_ = true;
  std::vector<Open> open_;
  std::vector<Member> members_;  // of every object still open, innermost last
  std::vector<std::size_t> order_;
  std::string scratch_;
};

}  // namespace monitoring::text
