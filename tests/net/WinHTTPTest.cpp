#include "net/WinHTTP.h"

#include "LoopbackServer.h"
#include "support/MainThread.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Reply = LoopbackServer::Reply;
using Request = LoopbackServer::Request;

namespace {

std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// A server that answers every request with body.
auto Serving(std::string body) {
    return [body = std::move(body)](const Request&) {
        Reply r;
        r.body = body;
        return r;
    };
}

// Records every event of a component, in order, with the figures the tests look at.
struct Recorder {
    std::vector<std::string> events;
    std::string body; // the stream of OnDone / OnHTTPError / OnConnLost
    std::int64_t fileSize = -1;
    std::int64_t bytesRead = -1;
    int httpError = 0;
    bool streamGiven = false;
    std::vector<TWinHTTPProgress> progress;
    std::vector<std::string> redirects;
    std::atomic<bool> offMain{false};

    explicit Recorder(TCustomWinHTTP& h) {
        auto mark = [this](const char* name) {
            if (!MainThread::IsMainThread())
                offMain = true;
            events.push_back(name);
        };
        auto text = [](THTTPStream* s) {
            if (!s)
                return std::string();
            std::string out(static_cast<std::size_t>(s->Size()), '\0');
            s->Seek(0);
            out.resize(s->Read(out.data(), out.size()));
            return out;
        };
        h.OnDone = [=, this](TCustomWinHTTP*, const std::string&, std::int64_t size, THTTPStream* s) {
            mark("Done");
            fileSize = size;
            streamGiven = s != nullptr;
            body = text(s);
        };
        h.OnHTTPError = [=, this](TCustomWinHTTP*, int code, THTTPStream* s) {
            mark("HTTPError");
            httpError = code;
            body = text(s);
        };
        h.OnConnLost = [=, this](TCustomWinHTTP*, const std::string&, std::int64_t size, std::int64_t read,
                                 THTTPStream*) {
            mark("ConnLost");
            fileSize = size;
            bytesRead = read;
        };
        h.OnAnyError = [=](TCustomWinHTTP*) { mark("AnyError"); };
        h.OnAborted = [=](TCustomWinHTTP*) { mark("Aborted"); };
        h.OnHostUnreachable = [=](TCustomWinHTTP*) { mark("HostUnreachable"); };
        h.OnOutputFileError = [=](TCustomWinHTTP*) { mark("OutputFileError"); };
        h.OnDoneInterrupted = [=](TCustomWinHTTP*) { mark("DoneInterrupted"); };
        h.OnProgress = [=, this](TCustomWinHTTP*, const std::string&, std::int64_t dataSize,
                                 std::int64_t read, std::int64_t elapsed, std::int64_t left,
                                 std::uint8_t percents, float rate, THTTPStream*) {
            if (!MainThread::IsMainThread())
                offMain = true;
            progress.push_back({dataSize, read, elapsed, left, percents, rate});
        };
        h.OnRedirected = [this](TCustomWinHTTP*, const std::string& url) { redirects.push_back(url); };
    }

    // Outcome events only (progress is kept apart).
    std::string Sequence() const {
        std::string s;
        for (const auto& e : events)
            s += (s.empty() ? "" : ",") + e;
        return s;
    }
};

// Pumps the main-thread queue until the component is idle again, then a little more so
// that any stray late event would be seen.
void RunToEnd(TCustomWinHTTP& h, const Recorder& r) {
    for (int i = 0; i < 3000 && (h.Busy() || r.events.empty()); ++i)
        MainThread::WaitAndProcess(10ms);
    for (int i = 0; i < 5; ++i)
        MainThread::WaitAndProcess(10ms);
}

template <class Pred> bool PumpUntil(Pred pred) {
    for (int i = 0; i < 3000 && !pred(); ++i)
        MainThread::WaitAndProcess(10ms);
    return pred();
}

class WinHTTPTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("net_tests_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        live_ = TEventWinThread::LiveCount();
    }
    void TearDown() override {
        fs::remove_all(dir_);
        EXPECT_EQ(TEventWinThread::LiveCount(), live_) << "a worker thread was left behind";
    }

    // Runs one transfer of url to its end: into the named file of the test folder, or
    // wherever the component is already set to write when no name is given.
    void Fetch(TCustomWinHTTP& h, const Recorder& rec, const std::string& url,
               const std::string& output = {}) {
        h.URL = url;
        if (!output.empty())
            h.OutputFileName = (dir_ / output).string();
        h.Start();
        RunToEnd(h, rec);
    }

    fs::path dir_;
    int live_ = 0;
};

// A port with nothing listening on it.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

} // namespace

TEST_F(WinHTTPTest, FetchesIntoMemoryWithPrefixEscapingAndRequestHeaders) {
    const std::string page = Pattern(10000);
    LoopbackServer server([&](const Request&) {
        Reply r;
        r.body = page;
        r.headers = {"Content-Type: text/html"};
        return r;
    });
    TWinHTTP h;
    Recorder rec(h);
    std::string contentType;
    h.OnDone = [&, done = h.OnDone](TCustomWinHTTP* s, const std::string& type, std::int64_t size,
                                    THTTPStream* st) {
        contentType = type;
        done(s, type, size, st);
    };
    h.URL = "127.0.0.1:" + std::to_string(server.Port()) + "/watch page?v=a b&pct=50%&x=%41";
    h.Agent = "[Vantoleaf]";
    h.AcceptTypes = "*/*";
    h.AddHeaders = {"X-Extra: 1"};
    ASSERT_TRUE(h.Start());
    RunToEnd(h, rec);

    EXPECT_EQ(rec.Sequence(), "Done");
    EXPECT_FALSE(rec.offMain);
    EXPECT_EQ(rec.body, page);
    EXPECT_EQ(rec.fileSize, 10000);
    EXPECT_TRUE(rec.streamGiven);
    EXPECT_EQ(contentType, "text/html");
    ASSERT_EQ(server.Requests().size(), 1u);
    const Request req = server.Requests()[0];
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.target, "/watch%20page?v=a%20b&pct=50%25&x=A");
    EXPECT_EQ(req.Header("User-Agent"), "[Vantoleaf]");
    EXPECT_EQ(req.Header("Accept"), "*/*");
    EXPECT_EQ(req.Header("X-Extra"), "1");
    EXPECT_EQ(req.Header("Range"), "");
    // One report per block of TransferBufferSize, ending at 100 %.
    ASSERT_EQ(rec.progress.size(), 3u);
    EXPECT_EQ(rec.progress.back().BytesRead, 10000);
    EXPECT_EQ(rec.progress.back().DataSize, 10000);
    EXPECT_EQ(rec.progress.back().PercentsDone, 100);
    EXPECT_EQ(rec.progress[0].BytesRead, 4096);
}

TEST_F(WinHTTPTest, PostsFormDataAndSendsTheRangeLine) {
    LoopbackServer server([](const Request&) { return Reply{}; });
    TWinHTTP h;
    Recorder rec(h);
    h.URL = server.URL("/form");
    h.POSTData = "a=1&b=2";
    h.Range.StartRange = 10;
    h.Range.EndRange = 20;
    h.Referer = "http://127.0.0.1/ref";
    h.Start();
    RunToEnd(h, rec);
    ASSERT_EQ(server.Requests().size(), 1u);
    const Request req = server.Requests()[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.body, "a=1&b=2");
    EXPECT_EQ(req.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.Header("Range"), "bytes=10-20");
    EXPECT_EQ(req.Header("Referer"), "http://127.0.0.1/ref");
}

TEST_F(WinHTTPTest, FailureOutcomes) {
    const std::string page = "<html>not here</html>";
    LoopbackServer server([&](const Request& req) {
        Reply r;
        if (req.target == "/missing") {
            r.status = 404;
            r.reason = "Not Found";
            r.body = page;
        } else if (req.target == "/cut") {
            r.body = Pattern(50000);
            r.cutAfter = 20000;
        } else if (req.target == "/loop") {
            r.status = 302;
            r.reason = "Found";
            r.headers = {"Location: /loop"};
        }
        return r;
    });
    {
        TWinHTTP h;
        Recorder rec(h);
        Fetch(h, rec, server.URL("/missing"), "missing.bin");
        EXPECT_EQ(rec.Sequence(), "HTTPError,AnyError");
        EXPECT_EQ(rec.httpError, 404);
        EXPECT_EQ(rec.body, page);
        EXPECT_FALSE(fs::exists(dir_ / "missing.bin"));
    }
    {
        TWinHTTP h;
        Recorder rec(h);
        Fetch(h, rec, server.URL("/cut"), "cut.bin");
        EXPECT_EQ(rec.Sequence(), "ConnLost,AnyError");
        EXPECT_EQ(rec.fileSize, 50000);
        EXPECT_EQ(rec.bytesRead, 20000);
        EXPECT_EQ(fs::file_size(dir_ / "cut.bin"), 20000u); // kept for a later resume
    }
    for (const std::string& url : {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
                                   std::string("http://nonexistent.invalid/x")}) {
        TWinHTTP h;
        Recorder rec(h);
        Fetch(h, rec, url);
        EXPECT_EQ(rec.Sequence(), "HostUnreachable,AnyError") << url;
    }
    {
        TWinHTTP h;
        Recorder rec(h);
        Fetch(h, rec, server.URL("/loop"));
        EXPECT_EQ(rec.Sequence(), "HostUnreachable,AnyError");
        EXPECT_GE(rec.redirects.size(), 5u);
        EXPECT_EQ(rec.redirects[0], server.URL("/loop"));
    }
}

TEST_F(WinHTTPTest, RedirectIsReportedAndFollowed) {
    LoopbackServer server([](const Request& req) {
        Reply r;
        if (req.target == "/old") {
            r.status = 301;
            r.reason = "Moved";
            r.headers = {"Location: /new?x=1"};
        } else {
            r.body = "moved body";
        }
        return r;
    });
    TWinHTTP h;
    Recorder rec(h);
    Fetch(h, rec, server.URL("/old"));
    EXPECT_EQ(rec.Sequence(), "Done");
    EXPECT_EQ(rec.body, "moved body");
    ASSERT_EQ(rec.redirects.size(), 1u);
    EXPECT_EQ(rec.redirects[0], server.URL("/new?x=1"));

    h.InternetOptions.insert(ioNoAutoRedirect);
    Recorder rec2(h);
    h.Start();
    RunToEnd(h, rec2);
    EXPECT_EQ(rec2.Sequence(), "HTTPError,AnyError");
    EXPECT_EQ(rec2.httpError, 301);
}

TEST_F(WinHTTPTest, WithoutContentLengthTheTransferSucceedsWithWhatArrived) {
    LoopbackServer server([](const Request&) {
        Reply r;
        r.body = Pattern(30000);
        r.announce = -2;
        return r;
    });
    TWinHTTP h;
    Recorder rec(h);
    Fetch(h, rec, server.URL("/stream"));
    EXPECT_EQ(rec.Sequence(), "Done");
    EXPECT_EQ(rec.body, Pattern(30000));
    ASSERT_FALSE(rec.progress.empty());
    for (const TWinHTTPProgress& p : rec.progress) {
        EXPECT_EQ(p.PercentsDone, 0);
        EXPECT_EQ(p.EstimatedTimeLeft, -p.ElapsedTime);
    }
}

TEST_F(WinHTTPTest, FileURLs) {
    const std::string content = Pattern(9000);
    WriteFile(dir_ / "local file.bin", content);
    TWinHTTP h;
    Recorder rec(h);
    Fetch(h, rec, "file://" + (dir_ / "local%20file.bin").string());
    EXPECT_EQ(rec.Sequence(), "Done");
    EXPECT_EQ(rec.body, content);

    Recorder missing(h);
    Fetch(h, missing, "file://" + (dir_ / "nothing.bin").string());
    EXPECT_EQ(missing.Sequence(), "HTTPError,AnyError");
    EXPECT_EQ(missing.httpError, 404);

    // A resumed local file completes from where it left off.
    Recorder resumed(h);
    h.URL = "file://" + (dir_ / "local file.bin").string();
    h.StartFrom(5000, 0);
    RunToEnd(h, resumed);
    EXPECT_EQ(resumed.Sequence(), "Done");
    EXPECT_EQ(resumed.body, content.substr(5000));
    EXPECT_EQ(resumed.fileSize, 9000);
}

TEST_F(WinHTTPTest, OutputFileAndItsErrors) {
    const std::string video = Pattern(100000);
    LoopbackServer server([&](const Request& req) {
        Reply r;
        r.body = video;
        if (req.target == "/nolength")
            r.announce = -2;
        return r;
    });
    TWinHTTP h;
    Recorder rec(h);
    Fetch(h, rec, server.URL("/video"), "video.flv");
    EXPECT_EQ(rec.Sequence(), "Done");
    EXPECT_FALSE(rec.streamGiven); // the body went to the file
    EXPECT_EQ(rec.fileSize, 100000);
    EXPECT_EQ(ReadFile(dir_ / "video.flv"), video);
    EXPECT_EQ(h.OutputFileError(), "");

    // Cannot create the file while the length is known: no body stream at all.
    Recorder unwritable(h);
    h.OutputFileName = (dir_ / "no such dir" / "video.flv").string();
    h.Start();
    RunToEnd(h, unwritable);
    EXPECT_EQ(unwritable.Sequence(), "AnyError,OutputFileError");
    EXPECT_EQ(h.OutputFileError(), "No such file or directory");

    // Without a length the body goes into memory instead.
    Recorder memory(h);
    Fetch(h, memory, server.URL("/nolength"));
    EXPECT_EQ(memory.Sequence(), "Done");
    EXPECT_TRUE(memory.streamGiven);
    EXPECT_EQ(memory.body, video);
}

TEST_F(WinHTTPTest, ProgressIntervalKeepsTheFirstAndTheLastReport) {
    LoopbackServer server(Serving(Pattern(1 << 20)));
    TWinHTTP h;
    h.ProgressIntervalMs = 60000;
    Recorder rec(h);
    Fetch(h, rec, server.URL("/"));
    EXPECT_EQ(rec.Sequence(), "Done");
    ASSERT_EQ(rec.progress.size(), 2u);
    EXPECT_EQ(rec.progress.back().BytesRead, 1 << 20);
    EXPECT_EQ(rec.progress.back().PercentsDone, 100);

    // Blocks held back are reported when the data pauses, not only when more arrives.
    LoopbackServer pausing([](const Request&) {
        Reply r;
        r.body = Pattern(1 << 20);
        r.stallAfter = 300000;
        r.stallFor = 2s;
        return r;
    });
    h.ProgressIntervalMs = 300;
    Recorder paused(h);
    Fetch(h, paused, pausing.URL("/"));
    EXPECT_EQ(paused.Sequence(), "Done");
    EXPECT_TRUE(std::any_of(paused.progress.begin(), paused.progress.end(),
                            [](const TWinHTTPProgress& p) { return p.BytesRead == 300000; }));
}

TEST_F(WinHTTPTest, AbortAndRestart) {
    LoopbackServer server([](const Request& req) {
        Reply r;
        r.body = Pattern(200000);
        if (req.target == "/stall") {
            r.stallAfter = 50000;
            r.stallFor = 20s;
        }
        return r;
    });
    TWinHTTP h;
    const fs::path out = dir_ / "partial.bin";
    h.OutputFileName = out.string();
    {
        Recorder rec(h);
        h.URL = server.URL("/stall");
        ASSERT_TRUE(h.Start());
        EXPECT_FALSE(h.Start()); // refused while started
        ASSERT_TRUE(
            PumpUntil([&] { return !rec.progress.empty() && rec.progress.back().BytesRead == 50000; }));
        h.Abort(false, false);
        RunToEnd(h, rec);
        EXPECT_EQ(rec.Sequence(), "Aborted");
        EXPECT_TRUE(fs::exists(out)); // kept: DeleteOutput was not given
        EXPECT_EQ(server.Requests().size(), 1u);
    }
    {
        Recorder rec(h);
        h.Start();
        ASSERT_TRUE(
            PumpUntil([&] { return !rec.progress.empty() && rec.progress.back().BytesRead == 50000; }));
        h.Abort(true, false);
        RunToEnd(h, rec);
        EXPECT_EQ(rec.Sequence(), "Aborted");
        EXPECT_FALSE(fs::exists(out));
    }
    {
        // An immediate stop reports at once, on the calling thread.
        Recorder rec(h);
        h.Start();
        ASSERT_TRUE(
            PumpUntil([&] { return !rec.progress.empty() && rec.progress.back().BytesRead == 50000; }));
        h.Abort(true, true);
        EXPECT_EQ(rec.Sequence(), "Aborted");
        EXPECT_FALSE(h.Busy());
        RunToEnd(h, rec);
        EXPECT_EQ(rec.Sequence(), "Aborted");
    }
    {
        Recorder rec(h);
        h.URL = server.URL("/whole");
        ASSERT_TRUE(h.Start());
        RunToEnd(h, rec);
        EXPECT_EQ(rec.Sequence(), "Done");
        EXPECT_EQ(ReadFile(out), Pattern(200000)); // the killed run deleted nothing of this one
    }
    // Abort while idle does nothing.
    Recorder idle(h);
    h.Abort(true, true);
    EXPECT_TRUE(idle.events.empty());
}

TEST_F(WinHTTPTest, TimeoutsEndAStalledServer) {
    LoopbackServer server([](const Request& req) {
        Reply r;
        r.body = Pattern(100000);
        if (req.target == "/late")
            r.delayBeforeHeaders = 20s;
        else
            r.stallAfter = 30000, r.stallFor = 20s;
        return r;
    });
    TWinHTTP h;
    h.Timeouts.ReceiveTimeout = 400;
    Recorder rec(h);
    Fetch(h, rec, server.URL("/stall"));
    EXPECT_EQ(rec.Sequence(), "ConnLost,AnyError");
    EXPECT_EQ(rec.bytesRead, 30000);

    Recorder late(h);
    Fetch(h, late, server.URL("/late"));
    EXPECT_EQ(late.Sequence(), "HostUnreachable,AnyError");

    // 0 sets no limit of ours: a pause longer than the limit above is waited out.
    LoopbackServer pausing([](const Request&) {
        Reply r;
        r.body = Pattern(50000);
        r.stallAfter = 20000, r.stallFor = 1500ms;
        return r;
    });
    TWinHTTP patient;
    Recorder waited(patient);
    Fetch(patient, waited, pausing.URL("/pause"));
    EXPECT_EQ(waited.Sequence(), "Done");

    // A listener whose queue is full never completes a connection: the connect limit ends it.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i) {
        queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(queued.back(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    TWinHTTP connecting;
    connecting.Timeouts.ConnectTimeout = 300;
    Recorder unanswered(connecting);
    Fetch(connecting, unanswered, "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
    EXPECT_EQ(unanswered.Sequence(), "HostUnreachable,AnyError");
    for (int fd : queued)
        ::close(fd);
    ::close(listener);
}

TEST_F(WinHTTPTest, HeaderInfoAndInterruption) {
    LoopbackServer server([](const Request&) {
        Reply r;
        r.body = "0123456789";
        r.headers = {"Content-Type: video/x-flv",
                     "Content-Language: en",
                     "ETag: \"abc\"",
                     "Date: Sun, 06 Nov 1994 08:49:37 GMT",
                     "Last-Modified: Sunday, 06-Nov-94 08:49:37 GMT",
                     "Expires: Sun Nov  6 08:49:37 1994"};
        return r;
    });
    TWinHTTP h;
    Recorder rec(h);
    int status = 0;
    std::int64_t length = 0;
    std::string raw, type, language, etag;
    TDateTime date = 0, lastModified = 0, expires = 0;
    h.OnHeaderInfo = [&](TCustomWinHTTP*, int code, const std::string& headers,
                         const std::string& contentType, const std::string& contentLanguage,
                         const std::string&, std::int64_t contentLength, const std::string&, TDateTime d,
                         TDateTime lm, TDateTime ex, const std::string& tag, bool& continueDownload) {
        EXPECT_TRUE(MainThread::IsMainThread());
        status = code;
        raw = headers;
        type = contentType;
        language = contentLanguage;
        length = contentLength;
        date = d, lastModified = lm, expires = ex;
        etag = tag;
        continueDownload = false;
    };
    Fetch(h, rec, server.URL("/info"), "never.bin");
    EXPECT_EQ(rec.Sequence(), "DoneInterrupted");
    EXPECT_TRUE(rec.progress.empty());
    EXPECT_FALSE(fs::exists(dir_ / "never.bin"));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(type, "video/x-flv");
    EXPECT_EQ(language, "en");
    EXPECT_EQ(etag, "\"abc\"");
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(raw.find("ETag: \"abc\"\r\n"), std::string::npos);
    EXPECT_NE(date, 0);
    EXPECT_EQ(date, lastModified);
    EXPECT_EQ(date, expires);
}

TEST_F(WinHTTPTest, ResumeWith206AndTheFirstBlockCheck) {
    const std::string whole = Pattern(60000);
    LoopbackServer server([&](const Request& req) {
        Reply r;
        const std::string range = req.Header("Range");
        if (range.rfind("bytes=", 0) == 0) {
            const std::int64_t from = std::stoll(range.substr(6));
            r.status = 206;
            r.reason = "Partial Content";
            r.body = whole.substr(static_cast<std::size_t>(from));
            r.headers = {"Content-Range: bytes " + std::to_string(from) + "-59999/60000"};
        } else {
            r.body = whole;
        }
        return r;
    });
    const fs::path out = dir_ / "resume.bin";
    TWinHTTP h;
    h.URL = server.URL("/video");
    h.OutputFileName = out.string();

    // The file holds 30000 good bytes; resuming at 25000 re-reads one overlapping block.
    WriteFile(out, whole.substr(0, 30000));
    Recorder rec(h);
    h.StartFrom(25000, 0);
    RunToEnd(h, rec);
    EXPECT_EQ(rec.Sequence(), "Done");
    EXPECT_EQ(rec.fileSize, 60000);
    EXPECT_EQ(ReadFile(out), whole);
    EXPECT_EQ(server.Requests().back().Header("Range"), "bytes=25000-");
    ASSERT_FALSE(rec.progress.empty());
    EXPECT_EQ(rec.progress.front().BytesRead, 25000 + 8192); // the compared block is not reported
    EXPECT_EQ(rec.progress.back().PercentsDone, 100);

    // The file's bytes differ from the server's: the whole resource is fetched again.
    std::string changed = whole.substr(0, 30000);
    changed[27000] ^= 1;
    WriteFile(out, changed);
    Recorder again(h);
    h.StartFrom(25000, 0);
    RunToEnd(h, again);
    EXPECT_EQ(again.Sequence(), "Done");
    EXPECT_EQ(ReadFile(out), whole);
    EXPECT_EQ(server.Requests().back().Header("Range"), "");
}

TEST_F(WinHTTPTest, ResumeAnswered416) {
    std::int64_t size = 40000;
    LoopbackServer server([&](const Request& req) {
        Reply r;
        r.body = Pattern(static_cast<std::size_t>(size));
        const std::string range = req.Header("Range");
        if (range.rfind("bytes=", 0) == 0 && std::stoll(range.substr(6)) >= size) {
            r.status = 416;
            r.reason = "Range Not Satisfiable";
            r.body.clear();
        }
        return r;
    });
    const fs::path out = dir_ / "done.bin";
    WriteFile(out, Pattern(40000));
    TWinHTTP h;
    h.URL = server.URL("/video");
    h.OutputFileName = out.string();

    // Already complete: the transfer ends without a body.
    Recorder complete(h);
    h.StartFrom(40000, 0);
    RunToEnd(h, complete);
    EXPECT_EQ(complete.Sequence(), "AnyError,OutputFileError");
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].Header("Range"), "bytes=0-");
    EXPECT_EQ(ReadFile(out), Pattern(40000));

    // The resource is now shorter than the file: a whole new download.
    size = 30000;
    Recorder shorter(h);
    h.StartFrom(40000, 0);
    RunToEnd(h, shorter);
    EXPECT_EQ(shorter.Sequence(), "Done");
    EXPECT_EQ(ReadFile(out), Pattern(30000));
}

TEST_F(WinHTTPTest, CredentialsOn401) {
    LoopbackServer server([](const Request& req) {
        Reply r;
        // "joe:secret"
        if (req.Header("Authorization") != "Basic am9lOnNlY3JldA==") {
            r.status = 401;
            r.reason = "Unauthorized";
            r.headers = {"WWW-Authenticate: Basic realm=\"Video Vault\""};
            r.body = "login first";
        } else {
            r.body = "welcome";
        }
        return r;
    });
    TWinHTTP h;
    Recorder rec(h);
    std::string realm;
    int asked = 0;
    h.OnPasswordRequest = [&](TCustomWinHTTP* sender, const std::string& r, bool& tryAgain) {
        EXPECT_TRUE(MainThread::IsMainThread());
        realm = r;
        ++asked;
        sender->Username = "joe";
        sender->Password = asked == 1 ? "wrong" : "secret";
        tryAgain = asked < 3;
    };
    Fetch(h, rec, server.URL("/private"));
    EXPECT_EQ(rec.Sequence(), "Done");
    EXPECT_EQ(rec.body, "welcome");
    EXPECT_EQ(realm, "Video Vault");
    EXPECT_EQ(asked, 2);

    // Credentials in the address go out with the first request.
    TWinHTTP direct;
    Recorder rec2(direct);
    Fetch(direct, rec2, "http://joe:secret@127.0.0.1:" + std::to_string(server.Port()) + "/private");
    EXPECT_EQ(rec2.Sequence(), "Done");

    // Without a handler the 401 is an HTTP error with its page.
    TWinHTTP plain;
    Recorder rec3(plain);
    Fetch(plain, rec3, server.URL("/private"));
    EXPECT_EQ(rec3.Sequence(), "HTTPError,AnyError");
    EXPECT_EQ(rec3.httpError, 401);
    EXPECT_EQ(rec3.body, "login first");
}

TEST_F(WinHTTPTest, NamedProxyAndItsCredentials) {
    // Our server plays the proxy: the request names a host that is never resolved.
    LoopbackServer proxy([](const Request& req) {
        Reply r;
        if (req.Header("Proxy-Authorization") != "Basic cHg6cHc=") { // "px:pw"
            r.status = 407;
            r.reason = "Proxy Authentication Required";
            r.headers = {"Proxy-Authenticate: Basic realm=\"proxy\""};
        } else {
            r.body = "via proxy: " + req.target;
        }
        return r;
    });
    TWinHTTP h;
    Recorder rec(h);
    h.Proxy.AccessType = atUseProxy;
    h.Proxy.ProxyServer = "127.0.0.1";
    h.Proxy.ProxyPort = proxy.Port();
    h.Proxy.ProxyBypass = "";
    h.OnProxyAuthenticationRequest = [](TCustomWinHTTP*, std::string& user, std::string& password,
                                        bool& tryAgain) {
        user = "px";
        password = "pw";
        tryAgain = true;
    };
    Fetch(h, rec, "http://video.example.invalid/get_video?id=1");
    EXPECT_EQ(rec.Sequence(), "Done");
    EXPECT_EQ(rec.body, "via proxy: http://video.example.invalid/get_video?id=1");
    EXPECT_EQ(h.Proxy.ProxyUsername, "px");

    h.Proxy = {}; // back to the defaults
    EXPECT_EQ(h.Proxy.AccessType, atPreconfig);
    EXPECT_EQ(h.Proxy.ProxyPort, 8080);
    EXPECT_EQ(h.Proxy.ProxyBypass, "127.0.0.1;");
}

TEST_F(WinHTTPTest, WaitingStartDeliversEventsDuringTheWait) {
    LoopbackServer server(Serving(Pattern(20000)));
    TWinHTTP h;
    Recorder rec(h);
    h.URL = server.URL("/page");
    EXPECT_TRUE(h.Start(true));
    EXPECT_EQ(rec.Sequence(), "Done"); // already there when Start returns
    EXPECT_FALSE(h.WaitThread());      // forced on for that one start only
}

TEST_F(WinHTTPTest, AFailingHandlerDoesNotEndTheTransfer) {
    LoopbackServer server(Serving(Pattern(20000)));
    TWinHTTP h;
    Recorder rec(h);
    int reports = 0;
    h.OnProgress = [&](TCustomWinHTTP*, const std::string&, std::int64_t, std::int64_t, std::int64_t,
                       std::int64_t, std::uint8_t, float, THTTPStream*) {
        ++reports;
        throw std::runtime_error("handler failed");
    };
    Fetch(h, rec, server.URL("/page"));
    EXPECT_EQ(rec.Sequence(), "Done");
    EXPECT_EQ(reports, 5);

    // A failure escaping the transfer itself is reported once, by OnAnyError alone.
    Recorder failed(h);
    h.OnBeforeSendRequest = [](TCustomWinHTTP*, void* request) {
        EXPECT_NE(request, nullptr);
        EXPECT_FALSE(MainThread::IsMainThread());
        throw std::runtime_error("no request today");
    };
    h.Start();
    RunToEnd(h, failed);
    EXPECT_EQ(failed.Sequence(), "AnyError");
    EXPECT_TRUE(h.Start()); // and the component is free again
    RunToEnd(h, failed);
}

TEST_F(WinHTTPTest, DestroyingTheComponentDuringATransferRaisesNothing) {
    LoopbackServer server([](const Request&) {
        Reply r;
        r.body = Pattern(100000);
        r.stallAfter = 10000;
        r.stallFor = 20s;
        return r;
    });
    std::vector<std::string> events;
    {
        TWinHTTP h;
        Recorder rec(h);
        h.URL = server.URL("/slow");
        h.OutputFileName = (dir_ / "slow.bin").string();
        h.Start();
        ASSERT_TRUE(PumpUntil([&] { return !rec.progress.empty(); }));
        h.OnAborted = [&](TCustomWinHTTP*) { events.push_back("Aborted"); };
        h.OnAnyError = [&](TCustomWinHTTP*) { events.push_back("AnyError"); };
    }
    for (int i = 0; i < 10; ++i)
        MainThread::WaitAndProcess(10ms);
    EXPECT_TRUE(events.empty());
}

TEST_F(WinHTTPTest, WaitingStartThatTimesOutStopsTheTransfer) {
    LoopbackServer server([](const Request& req) {
        Reply r;
        r.body = Pattern(50000);
        if (req.target == "/stall")
            r.stallAfter = 10000, r.stallFor = 20s;
        return r;
    });
    TWinHTTP h;
    Recorder rec(h);
    h.SetWaitTimeout(300);
    h.OutputFileName = (dir_ / "wait.bin").string();
    int expired = 0;
    h.OnWaitTimeoutExpired = [&](TCustomWinHTTP* sender, bool& terminateThread) {
        EXPECT_EQ(sender, &h);
        EXPECT_TRUE(terminateThread);
        ++expired;
    };
    h.URL = server.URL("/stall");
    EXPECT_FALSE(h.Start(true));
    EXPECT_EQ(expired, 1);
    EXPECT_FALSE(h.Busy());
    for (int i = 0; i < 20; ++i)
        MainThread::WaitAndProcess(10ms);
    EXPECT_EQ(rec.Sequence(), ""); // no outcome of the stopped run

    h.URL = server.URL("/whole");
    EXPECT_TRUE(h.Start(true));
    EXPECT_EQ(rec.Sequence(), "Done");
    EXPECT_EQ(ReadFile(dir_ / "wait.bin"), Pattern(50000));
}

TEST_F(WinHTTPTest, ImmediateAbortFromInsideAProgressHandler) {
    LoopbackServer server(Serving(Pattern(300000)));
    TWinHTTP h;
    Recorder rec(h);
    int reports = 0;
    h.OnProgress = [&](TCustomWinHTTP* sender, const std::string&, std::int64_t, std::int64_t, std::int64_t,
                       std::int64_t, std::uint8_t, float, THTTPStream*) {
        if (++reports == 3)
            sender->Abort(true, true);
    };
    Fetch(h, rec, server.URL("/video"), "aborted.bin");
    EXPECT_EQ(rec.Sequence(), "Aborted");
    EXPECT_EQ(reports, 3); // nothing of the stopped run after the abort
    EXPECT_TRUE(PumpUntil([&] { return !fs::exists(dir_ / "aborted.bin"); }));
}

namespace {

// True while any descriptor of this process refers to path.
bool FileHeldOpen(const fs::path& path) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkEc;
        if (fs::read_symlink(fd.path(), linkEc) == path)
            return true;
    }
    return false;
}

// Wraps a recorded handler so that it throws once it has recorded its event.
template <class Handler> Handler ThenThrow(Handler recorded) {
    return [recorded](auto... args) {
        recorded(args...);
        throw std::runtime_error("handler failed");
    };
}

} // namespace

TEST_F(WinHTTPTest, AHandlerThrowingAtTheEndStillEndsTheTransfer) {
    LoopbackServer server([](const Request& req) {
        Reply r;
        r.body = Pattern(20000);
        if (req.target == "/missing")
            r.status = 404, r.reason = "Not Found";
        if (req.target == "/cut")
            r.cutAfter = 8000;
        return r;
    });
    const fs::path out = dir_ / "out.bin";
    {
        TWinHTTP h;
        Recorder rec(h);
        h.OnDone = ThenThrow(h.OnDone);
        Fetch(h, rec, server.URL("/page"), "out.bin");
        // The failing handler is reported like any other failure of the run, once.
        EXPECT_EQ(rec.Sequence(), "Done,AnyError");
        EXPECT_FALSE(FileHeldOpen(out));
        Recorder again(h);
        EXPECT_TRUE(h.Start());
        RunToEnd(h, again);
    }
    {
        TWinHTTP h;
        Recorder rec(h);
        h.OnHTTPError = ThenThrow(h.OnHTTPError);
        Fetch(h, rec, server.URL("/missing"));
        EXPECT_EQ(rec.Sequence(), "HTTPError,AnyError");
        Recorder again(h);
        EXPECT_TRUE(h.Start());
        RunToEnd(h, again);
        EXPECT_EQ(again.Sequence(), "HTTPError,AnyError");
    }
    {
        TWinHTTP h;
        Recorder rec(h);
        h.OnAnyError = ThenThrow(h.OnAnyError);
        Fetch(h, rec, server.URL("/cut"), "out.bin");
        EXPECT_EQ(rec.Sequence(), "ConnLost,AnyError");
        EXPECT_FALSE(FileHeldOpen(out)); // closed, and kept for a later resume
        EXPECT_EQ(fs::file_size(out), 8000u);
        Recorder again(h);
        h.URL = server.URL("/page");
        EXPECT_TRUE(h.Start());
        RunToEnd(h, again);
        EXPECT_EQ(again.Sequence(), "Done");
        EXPECT_TRUE(ReadFile(out) == Pattern(20000));
    }
}

TEST_F(WinHTTPTest, DestroyingWhileTheWorkerWritesWaitsForIt) {
    LoopbackServer server(Serving(Pattern(4000000)));
    for (int i = 0; i < 20; ++i) {
        auto h = std::make_unique<TWinHTTP>();
        Recorder rec(*h);
        h->TransferBufferSize = 1024;
        h->URL = server.URL("/video");
        h->OutputFileName = (dir_ / "video.bin").string();
        h->Start();
        ASSERT_TRUE(PumpUntil([&] { return rec.progress.size() >= 3; }));
        if (i % 2 == 1)
            h->Abort(false, false);
        // Let the worker go on to its next blocks, and destroy the component meanwhile.
        MainThread::WaitAndProcess(1s);
        h.reset();
        for (int j = 0; j < 3; ++j)
            MainThread::WaitAndProcess(1ms);
    }
}

TEST_F(WinHTTPTest, ImmediateAbortThenANewStartToTheSameFile) {
    LoopbackServer server([](const Request& req) {
        Reply r;
        r.body = Pattern(req.target == "/old" ? 500000 : 100000);
        return r;
    });
    TWinHTTP h;
    Recorder rec(h);
    const fs::path out = dir_ / "video.bin";
    bool restarted = false;
    h.OnProgress = [&, progress = h.OnProgress](TCustomWinHTTP* sender, const std::string& type,
                                                std::int64_t size, std::int64_t read, std::int64_t elapsed,
                                                std::int64_t left, std::uint8_t percents, float rate,
                                                THTTPStream* s) {
        progress(sender, type, size, read, elapsed, left, percents, rate, s);
        if (restarted || rec.progress.size() < 3)
            return;
        // From inside the old run's own report: stop it and fetch anew into the same file.
        restarted = true;
        sender->Abort(true, true);
        sender->URL = server.URL("/new");
        ASSERT_TRUE(sender->Start());
        // Hold the old run until the new one has its file and its first block.
        for (int i = 0; i < 5000; ++i) {
            std::error_code ec;
            if (fs::file_size(out, ec) == 4096)
                break;
            std::this_thread::sleep_for(1ms);
        }
    };
    Fetch(h, rec, server.URL("/old"), "video.bin");
    ASSERT_TRUE(PumpUntil([&] { return rec.Sequence() == "Aborted,Done"; })) << rec.Sequence();
    RunToEnd(h, rec);
    EXPECT_EQ(rec.Sequence(), "Aborted,Done");
    EXPECT_TRUE(ReadFile(out) == Pattern(100000)); // the stopped run removed its file, not the new one
}

TEST_F(WinHTTPTest, TheQuietLimitCountsOnlyNetworkSilence) {
    LoopbackServer server([](const Request&) {
        Reply r;
        r.body = Pattern(200000);
        r.stallAfter = 50000, r.stallFor = 300ms;
        return r;
    });
    TWinHTTP h;
    h.Timeouts.ReceiveTimeout = 600;
    h.ProgressIntervalMs = 100;
    Recorder rec(h);
    // A window that is busy for longer than the limit while the server pauses for less.
    bool blocked = false;
    h.OnProgress = [&](TCustomWinHTTP*, const std::string&, std::int64_t, std::int64_t read, std::int64_t,
                       std::int64_t, std::uint8_t, float, THTTPStream*) {
        if (!blocked && read >= 50000) {
            blocked = true;
            std::this_thread::sleep_for(1500ms);
        }
    };
    Fetch(h, rec, server.URL("/pause"));
    EXPECT_EQ(rec.Sequence(), "Done");
}

TEST_F(WinHTTPTest, AHandlerMayDestroyTheComponentThatRaisedIt) {
    LoopbackServer server([](const Request& req) {
        Reply r;
        r.body = Pattern(20000);
        if (req.target == "/missing")
            r.status = 404, r.reason = "Not Found";
        return r;
    });
    // Each outcome handler in turn drops its component, the way an owner resets its pointer.
    const auto destroyedIn = [&](const std::string& url, const std::string& output,
                                 const std::function<void(TCustomWinHTTP&, std::function<void()>)>& hook) {
        auto h = std::make_unique<TWinHTTP>();
        h->URL = url;
        if (!output.empty())
            h->OutputFileName = (dir_ / output).string();
        hook(*h, [&] { h.reset(); });
        h->Start();
        return PumpUntil([&] { return !h; });
    };
    EXPECT_TRUE(destroyedIn(server.URL("/page"), "", [](TCustomWinHTTP& h, std::function<void()> drop) {
        h.OnDone = [drop](TCustomWinHTTP*, const std::string&, std::int64_t, THTTPStream*) { drop(); };
    }));
    EXPECT_TRUE(
        destroyedIn(server.URL("/page"), "done.bin", [](TCustomWinHTTP& h, std::function<void()> drop) {
            h.OnDone = [drop](TCustomWinHTTP*, const std::string&, std::int64_t, THTTPStream*) { drop(); };
        }));
    EXPECT_EQ(ReadFile(dir_ / "done.bin"), Pattern(20000));
    EXPECT_TRUE(destroyedIn(server.URL("/missing"), "", [](TCustomWinHTTP& h, std::function<void()> drop) {
        h.OnHTTPError = [drop](TCustomWinHTTP*, int, THTTPStream*) { drop(); };
    }));
    EXPECT_TRUE(destroyedIn(server.URL("/page"), "no such dir/out.bin",
                            [](TCustomWinHTTP& h, std::function<void()> drop) {
                                h.OnAnyError = [drop](TCustomWinHTTP*) { drop(); };
                            }));
    // The stopped workers end on their own.
    EXPECT_TRUE(PumpUntil([&] { return TEventWinThread::LiveCount() == live_; }));
}

TEST_F(WinHTTPTest, TheOutputFileErrorMayBeAskedForWhileTheWorkerSetsIt) {
    LoopbackServer server(Serving(Pattern(100000)));
    TWinHTTP h;
    Recorder rec(h);
    h.URL = server.URL("/video");
    h.OutputFileName = (dir_ / "no such dir" / "video.bin").string();
    h.Start();
    // Asked from the main thread at any moment, as a window's timer would.
    std::string seen;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (seen.empty() && std::chrono::steady_clock::now() < until)
        seen = h.OutputFileError();
    RunToEnd(h, rec);
    EXPECT_EQ(seen, "No such file or directory");
    EXPECT_EQ(rec.Sequence(), "AnyError,OutputFileError");
}
