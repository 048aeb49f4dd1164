#pragma once
// Splits a template into text and the tokens inside {{ }} actions, applying
// the trim markers "{{- " and " -}}" to the neighbouring text.

#include <string>
#include <string_view>
#include <vector>

namespace monitoring::text {

enum class TokenKind {
  Text, LeftDelim, RightDelim, Space, Field, Dot, Variable, String, RawString, Number,
  Identifier, Bool, Nil, Pipe, LeftParen, RightParen,
  If, Else, End, Range, With, OtherKeyword,  // keywords come after Identifier's kin
  Error, Eof,
};

struct Token {
  TokenKind kind;
  std::string_view value;
  std::size_t pos;
  std::string message;  // Error only
};

bool IsKeyword(TokenKind kind);

// The tokens end with one Eof or one Error token.
std::vector<Token> LexTemplate(std::string_view source);

}  // namespace monitoring::text
