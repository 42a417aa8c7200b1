#include "core/RC4.h"

#include <gtest/gtest.h>

TEST(TRC4, FixedVectorAndRoundTrip) {
  TRC4 rc4;
  EXPECT_TRUE(rc4.Encrypt("anything").isEmpty()) << "no key set yet";
  ASSERT_TRUE(rc4.SetKey("Secret"));
  // RC4 keyed with MD5("Secret").
  EXPECT_EQ(rc4.Encrypt("Attack at dawn"), QByteArray("4D92DFD6CFFFDD3EE09F643A66F5"));
  // The key stream restarts on every call.
  EXPECT_EQ(rc4.Encrypt("Attack at dawn"), QByteArray("4D92DFD6CFFFDD3EE09F643A66F5"));
  EXPECT_EQ(rc4.Decrypt("4D92DFD6CFFFDD3EE09F643A66F5"), QByteArray("Attack at dawn"));

  TRC4 other;
  other.SetKey("Secret");
  const QByteArray text = "00123|0045|N|{\"a\":1}";
  const QByteArray hex = rc4.Encrypt(text);
  EXPECT_EQ(hex.size(), text.size() * 2);
  EXPECT_EQ(other.Decrypt(hex), text);
  // Only upper-case hexadecimal is read as such.
  EXPECT_NE(other.Decrypt(hex.toLower()), text);
}
