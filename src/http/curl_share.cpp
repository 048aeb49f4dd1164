// The shared connection cache. libcurl calls the lock functions from whichever
// thread uses a handle, so each shared data kind has its own mutex.
#include "http/curl_share.hpp"

#include <array>
#include <mutex>

namespace monitoring::http::detail {
namespace {

struct Share {
  CURLSH* handle = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  Share() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
    handle = curl_share_init();
    if (!handle) return;
    curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &Lock);
    curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &Unlock);
    curl_share_setopt(handle, CURLSHOPT_USERDATA, this);
    curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  // The share is never cleaned up: easy handles of other static objects may
  // still point at it while the process exits.
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;

  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Share*>(user)->locks[data].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Share*>(user)->locks[data].unlock();
  }
};

}  // namespace

CURLSH* SharedCache() {
  static Share share;
  return share.handle;
}

}  // namespace monitoring::http::detail
