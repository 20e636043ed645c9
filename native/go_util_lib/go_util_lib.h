/* The download library's C interface. The launcher loads it at run time from its tools
 * folder; everything here is plain C so any loader can bind it by name.
 *
 * Downloads run on the library's own threads. Their events are queued and handed out only
 * inside watch_go_http_download_async, on the caller's thread:
 *   type 1  progress: progress = percent done (0..100, 0 while the size is unknown),
 *           message = "<bytes done>/<bytes in total>" (total 0 while unknown); throttled.
 *   type 0  finished: message "success" (the file is complete at the target), or an error
 *           text when the server answered with an error status.
 *   type 2  failed: an error text (network, certificate, time limit, stop, local file).
 * Types 0 and 2 are the last event of a download; exactly one of them comes per download.
 *
 * The bytes go to "<target>.XXXXXX.part" beside the target, renamed over it on success and
 * removed otherwise: a failure or a stop never leaves anything at the target. Missing parent
 * folders of the target are created.
 *
 * connect_to: "" to connect to the address's own host, or "<IPv4>:<port>" to connect there
 * instead for that host only (TLS still checks the address's host name); anything else
 * fails the download. Certificates are always checked; an https download never follows a
 * redirect to http. Error texts carry the address without its query.
 *
 * limit_ms: the whole download, from the call to the last byte, must end within it or
 * fails; 0 (or less) means no limit. Whatever the limit, a download that has received fewer
 * than 120 x 1024 bytes over the last 120 s once its connection stood fails, bursts or not,
 * and so does one whose connection (name lookup and TLS included) does not stand within
 * 120 s (ZORVU_DOWNLOAD_STALL_SECONDS, read at each start, shortens that window); its error
 * says whether nothing came, only a trickle, or no connection.
 *
 * A download whose answer declares a length it cannot hold (2^63 and up, or two different
 * lengths), or whose body differs from the length declared, fails. The last progress
 * event before a failure gives the bytes that did arrive.
 *
 * ZORVU_DOWNLOAD_EXTRA_CA may name a PEM file whose certificates are trusted in addition
 * to the system's (tests with a local https server).
 */
#ifndef ZORVU_GO_UTIL_LIB_H
#define ZORVU_GO_UTIL_LIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*go_download_event_callback)(int32_t id, int32_t type, int32_t progress,
                                           const char* message);

/* Starts a download and returns at once; the three texts are copied. A second start with
 * the id of a running download fails the new one. */
void go_http_download_async(int32_t id, const char* url, const char* connect_to,
                            const char* target_path, int32_t limit_ms);

/* Calls callback for every event queued so far, in order, before returning. The message is
 * valid only during the call. */
void watch_go_http_download_async(go_download_event_callback callback);

/* Ends the running download with that id, which then reports one final type 2 event. An
 * unknown or finished id does nothing. */
void stop_download(int32_t id);

#ifdef __cplusplus
}
#endif

#endif
