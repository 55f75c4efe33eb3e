#include "core/util/address_policy.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Items of served lists and accounts play over the network only; a file plays only where the
// user's own local list or an offline copy allows it; downloads fetch the web only.
TEST(AddressPolicy, WhatPlaysAndWhatDownloads)
{
    const struct
    {
        const char *address;
        bool plays;         // from a served list or an account
        bool playsAsALocal; // where local files are allowed
        bool downloads;
    } cases[] = {
        {"http://h.example.com/a.ts", true, true, true},
        {"HTTPS://h.example.com/a.m3u8", true, true, true},
        {"rtsp://cam.example.com/live", true, true, false},
        {"rtsps://cam.example.com/live", true, true, false},
        {"rtmp://cdn.example.com/app/key", true, true, false},
        {"rtmpe://cdn.example.com/app/key", true, true, false},
        {"udp://@239.1.1.1:1234", true, true, false},
        {"rtp://239.1.1.1:5004", true, true, false},
        {"mmsh://radio.example.com/x", true, true, false},
        {"file:///home/ana/Downloads/p.mp4", false, true, false},
        {"/etc/passwd", false, true, false},
        {"edl://%0%/etc/passwd", false, false, false},
        {"lavf://file:/etc/passwd", false, false, false},
        {"slice://0-10@file:/etc/passwd", false, false, false},
        {"av:lavfi:sine", false, false, false},
        {"smb://server/share/x.mkv", false, false, false},
        {"ftp://ftp.example.com/x.mp4", false, false, false},
        {"data:video/mp4;base64,AAAA", false, false, false},
        {"http:///sin-servidor.mp4", true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<Uri> parsed = Uri::parse(QString::fromLatin1(c.address));
        ASSERT_TRUE(parsed);
        const Uri &address = *parsed;
        EXPECT_EQ(address_policy::mayPlay(address, false), c.plays);
        EXPECT_EQ(address_policy::mayPlay(address, true), c.playsAsALocal);
        EXPECT_EQ(address_policy::mayDownload(address), c.downloads);
    }
}

} // namespace
