#pragma once
// Field-by-member-pointer access to a configuration file object, so that each
// plain getter and setter of the repository is one line. Internal.

#include <string>
#include <utility>

#include "sdk/configuration/config_file.hpp"

namespace monitoring::sdk::configuration::file_access {

template <class Data, class T>
T Get(ConfigFile<Data>& file, T Data::*member) {
  return file.read([member](const Data& d) { return d.*member; });
}

// One typed write of one field. (The change runs twice: on the record in
// memory and on the file as it is on disk, so the value is copied.)
template <class Data, class T, class V>
void Set(ConfigFile<Data>& file, T Data::*member, const V& value) {
  file.write([&](Data& d) { d.*member = value; });
}

// One key-preserving write: the field and the same key of the key map.
template <class Data>
void SetKeepingKeys(ConfigFile<Data>& file, std::string Data::*member, const char* key, const std::string& value) {
  file.writeRaw([&](Data& d) {
    d.*member = value;
    d.raw.values[key] = value;
  });
}

}  // namespace monitoring::sdk::configuration::file_access
