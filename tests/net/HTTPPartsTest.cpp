#include "net/HTTPDate.h"
#include "net/HTTPURL.h"
#include "net/WinHTTP.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(HTTPURL, PrefixCrackAndEscape) {
    EXPECT_EQ(WithHTTPPrefix("example.com/a"), "http://example.com/a");
    EXPECT_EQ(WithHTTPPrefix("https://x/"), "https://x/");

    TCrackedURL p;
    ASSERT_TRUE(CrackURL("HTTP://bob:s%40cret@host.example:8081/dir/a%20b.mp4?q=1 2&r=50%#frag", p));
    EXPECT_EQ(p.Scheme, "http");
    EXPECT_EQ(p.Host, "host.example");
    EXPECT_EQ(p.Port, 8081);
    EXPECT_EQ(p.Username, "bob");
    EXPECT_EQ(p.Password, "s@cret");
    EXPECT_EQ(p.Path, "/dir/a b.mp4");
    EXPECT_EQ(p.Extra, "?q=1 2&r=50%");
    EXPECT_EQ(ObjectName(p), "/dir/a%20b.mp4?q=1%202&r=50%25");

    ASSERT_TRUE(CrackURL("https://[::1]/", p));
    EXPECT_EQ(p.Host, "::1");
    EXPECT_EQ(p.Port, 443);
    ASSERT_TRUE(CrackURL("http://h?x", p));
    EXPECT_EQ(ObjectName(p), "/?x");
    ASSERT_TRUE(CrackURL("file:///tmp/my%20file.txt", p));
    EXPECT_EQ(p.Path, "/tmp/my file.txt");
    EXPECT_FALSE(CrackURL("http://host:99999/", p));
    EXPECT_FALSE(CrackURL("http:///nohost", p));

    EXPECT_EQ(EscapeExtra("a b#c%d*e+f<g>h=i&j\x01\xC3\xA9"), "a%20b%23c%25d%2Ae%2Bf%3Cg%3Eh=i&j%01%C3%A9");
}

TEST(HTTPDate, TheThreeFormsGiveTheSameMomentInLocalTime) {
    const char* saved = std::getenv("TZ");
    const std::string savedTZ = saved ? saved : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    const TDateTime rfc1123 = HTTPDateToLocal("Sun, 06 Nov 1994 08:49:37 GMT");
    // 1994-11-06 is day 34644 of the date-time scale.
    EXPECT_NEAR(rfc1123, 34644.0 + (8 * 3600 + 49 * 60 + 37) / 86400.0, 1e-9);
    EXPECT_DOUBLE_EQ(HTTPDateToLocal("Sunday, 06-Nov-94 08:49:37 GMT"), rfc1123);
    EXPECT_DOUBLE_EQ(HTTPDateToLocal("Sun Nov  6 08:49:37 1994"), rfc1123);
    EXPECT_DOUBLE_EQ(HTTPDateToLocal("  sun, 06 nov 1994 09:49:37 +0100 "), rfc1123);
    EXPECT_DOUBLE_EQ(HTTPDateToLocal("Thu, 01 Jan 2004 00:00:00 GMT"),
                     HTTPDateToLocal("01-Jan-04 00:00:00 GMT"));

    setenv("TZ", "EST5", 1); // five hours behind, no daylight time
    tzset();
    EXPECT_NEAR(HTTPDateToLocal("Sun, 06 Nov 1994 08:49:37 GMT"), rfc1123 - 5.0 / 24.0, 1e-9);

    for (const char* bad : {"", "   ", "Sun, 06 Foo 1994 08:49:37 GMT", "06 Nov",
                            "Sun, 31 Feb 1994 00:00:00 GMT", "Sun, 06 Nov 1994 08:xx:37 GMT"})
        EXPECT_EQ(HTTPDateToLocal(bad), 0) << bad;

    if (saved)
        setenv("TZ", savedTZ.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(HTTPProgress, FiguresAndRounding) {
    // 1 of 8 bytes after a resume of 0: 12.5 % rounds to the even 12.
    TWinHTTPProgress p = ComputeProgress(0, 8, 1, 0ms);
    EXPECT_EQ(p.PercentsDone, 12);
    EXPECT_EQ(p.DataSize, 8);
    EXPECT_EQ(p.ElapsedTime, 0);
    EXPECT_FLOAT_EQ(p.TransferRate, 1.0f / 1024.0f); // no division while no second has passed

    // 3 of 8: 37.5 % rounds to 38.
    EXPECT_EQ(ComputeProgress(0, 8, 3, 0ms).PercentsDone, 38);

    // Resumed at 1000 of 3000; 500 more read in 2.9 s: whole seconds only.
    p = ComputeProgress(1000, 2000, 500, 2900ms);
    EXPECT_EQ(p.DataSize, 3000);
    EXPECT_EQ(p.BytesRead, 1500);
    EXPECT_EQ(p.PercentsDone, 50);
    EXPECT_EQ(p.ElapsedTime, 2);
    EXPECT_EQ(p.EstimatedTimeLeft, 2000 / 500 * 2 - 2);
    EXPECT_FLOAT_EQ(p.TransferRate, 500.0f / 1024.0f / 2.0f);

    // No length known: no percentage and the estimate is minus the elapsed time.
    p = ComputeProgress(0, 0, 4096, 3000ms);
    EXPECT_EQ(p.PercentsDone, 0);
    EXPECT_EQ(p.EstimatedTimeLeft, -3);
}
