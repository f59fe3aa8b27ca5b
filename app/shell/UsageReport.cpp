/*
 * Sends one GET that carries the stored count, then stores the count plus one. The address setting
 * is read first, and an empty one ends the call before the count is read or curl is set up.
 */
#include "app/shell/UsageReport.h"

#include <curl/curl.h>

#include <memory>

#include "core/net/UpdateCheck.h"
#include "core/settings/CRegValueBase.h"
#include "app/shell/ShellConstants.h"

namespace Tresora::Shell {

namespace {
// Curl treats a smaller return value as a write error, so the whole size is reported as taken.
size_t DropAnswer(char*, size_t size, size_t count, void*) { return size * count; }
}  // namespace

CString UsageReport::RequestAddress(const CString& address, unsigned long count) {
    const char* joint = address.find('?') == CString::npos ? "?code=" : "&code=";
    return address + joint + std::to_string(count);
}

void UsageReport::Send(const std::atomic<bool>* abort) {
    CRegString addressSetting(SettingsKey + "\\UsageReportUrl", CString(), 1);
    CString address = addressSetting.read();
    if (address.empty() || (abort && abort->load())) return;
    CRegDWORD count(SettingsKey + "\\UsageCount", 0, 1);
    unsigned long current = count.read();

    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return;
    curl_slist* headers = curl_slist_append(nullptr, "Accept: text/*");
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    // Curl does not copy the header list, so it has to live until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                          curl_slist_free_all);
    const CString request = RequestAddress(address, current);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Hack-o-Matic ver 0.01");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, since this runs on a worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, DropAnswer);
    if (abort) {
        // Curl calls the progress function only when NOPROGRESS is 0; without it the abort flag
        // would go unseen.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Tresora::Utils::AbortWhenFlagSet);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
    }
    curl_easy_perform(c);
    count = current + 1;
}

}  // namespace Tresora::Shell
