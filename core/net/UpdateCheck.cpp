/*
 * Asks a web address for the newest build number and tells whether it is higher than the running
 * one. Check normalises the address, runs one blocking libcurl transfer whose answer OnData
 * gathers in a bounded buffer, and has ParseBuildNumber read the number from it. A failure on the
 * way gives the same false as "nothing newer". Timeouts and the abort flag must be set before
 * Check, which reads them while preparing the transfer.
 */
#include "core/net/UpdateCheck.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#ifndef TRESORA_FILE_VERSION_MS
#error "the build sets TRESORA_FILE_VERSION_MS and TRESORA_FILE_VERSION_LS"
#endif

namespace Tresora::Utils {

namespace {

// The longest canonical address a check sends.
constexpr size_t MaxAddress = 1023;

void InitCurlOnce() {
    static std::once_flag once;
    // Checks that start at the same time wait here until the one initialisation has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The answer, kept up to MaxAnswer bytes; the transfer stops once that much has come.
struct Answer {
    std::string bytes;
    bool full = false;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    Answer* a = static_cast<Answer*>(user);
    size_t length = size * count;
    size_t take = std::min(length, CUpdateCheck::MaxAnswer - a->bytes.size());
    a->bytes.append(data, take);
    // Returning less than was delivered makes libcurl end with CURLE_WRITE_ERROR; the full flag
    // lets Check tell this intended stop from a real error.
    if (a->bytes.size() < CUpdateCheck::MaxAnswer) return length;
    a->full = true;
    return 0;  // enough: ends the transfer
}

// The address in its canonical form (scheme and host in lower case, dot segments resolved),
// or false for one that is not a well-formed http or https address of sensible length.
bool Canonical(const CString& address, CString& canonical) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    // With flags 0 libcurl guesses no scheme, so an address without one is refused.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    char* full = nullptr;
    // The order matters: the strings are read only after both calls have succeeded, as the
    // pointers may still be null before that.
    bool ok = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
              curl_url_get(url.get(), CURLUPART_URL, &full, 0) == CURLUE_OK &&
              (CString(scheme) == "http" || CString(scheme) == "https") &&
              strlen(full) <= MaxAddress;
    if (ok) canonical = full;
    curl_free(scheme);
    curl_free(full);
    return ok;
}

}  // namespace

// Progress callback of libcurl: a result other than 0 ends the transfer with an error, which Check
// reports as false.
int AbortWhenFlagSet(void* flag, long long, long long, long long, long long) {
    const auto* abort = static_cast<const std::atomic<bool>*>(flag);
    return abort && abort->load() ? 1 : 0;
}

void CUpdateCheck::SetTimeouts(std::chrono::milliseconds connect,
                               std::chrono::milliseconds total) {
    m_connectTimeout = connect;
    m_totalTimeout = total;
}

int CUpdateCheck::GetFileVersion(uint32_t& ms, uint32_t& ls) {
    ms = TRESORA_FILE_VERSION_MS;
    ls = TRESORA_FILE_VERSION_LS;
    return 1;
}

// Skips leading white space and one '+', reads the digits and ignores whatever follows them: "
// +1234\n" gives 1234, while "-5" and an empty text fail. On failure number keeps its old value.
bool CUpdateCheck::ParseBuildNumber(std::string_view text, uint32_t& number) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    size_t digits = i;
    uint64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + uint64_t(text[i] - '0');
        // Tested after each digit, so value is at most UINT32_MAX before the next multiplication
        // and cannot overflow 64 bits; 4294967296 is refused, not wrapped to 0.
        if (value > UINT32_MAX) return false;
        ++i;
    }
    if (i == digits) return false;
    number = uint32_t(value);
    return true;
}

bool CUpdateCheck::Check(const CString& address) {
    if (address.empty()) return false;
    uint32_t ms = 0, running = 0;
    if (!GetFileVersion(ms, running)) return false;
    CString canonical;
    if (!Canonical(address, canonical)) return false;

    InitCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return false;
    curl_slist* headers = curl_slist_append(nullptr, "Pragma: no-cache");
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    // libcurl does not copy the header list, so it has to live until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                          curl_slist_free_all);
    Answer answer;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, canonical.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Update search");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(m_totalTimeout.count()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    if (m_abort) {
        // A flag that is already raised saves the request altogether.
        if (m_abort->load()) return false;
        // Progress reports are off by default; without this the abort callback would not be
        // called.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, AbortWhenFlagSet);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(m_abort));
    }

    CURLcode rc = curl_easy_perform(c);
    // A write error is accepted when OnData stopped the transfer itself; the bytes kept are then
    // read like a complete answer.
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && answer.full)) return false;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // CURLOPT_FAILONERROR covers only 400 and above; this also refuses other answers outside 200
    // to 299, such as 304.
    if (status < 200 || status > 299 || answer.bytes.empty()) return false;

    uint32_t newest = 0;
    if (!ParseBuildNumber(answer.bytes, newest)) return false;
    // An equal build number is not an update.
    return running < newest;
}

}  // namespace Tresora::Utils
