// The recording interface: validated configurations, silent recordings of the requested length, handles,
// and listeners.

#include <audio/AudioInput.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"

namespace {

// What a single callback delivered, with the bytes copied out, so the record keeps its own data
// after the call.
struct Recording {
  std::vector<unsigned char> data;
  int channels, bits, rate, handle;
};

class Recorder : public audio::AudioInputListener {
 public:
  void recordingFinished(const void* data, int bytes, const audio::AudioConfiguration* c, int handle) override {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    heard.push_back(
        {std::vector<unsigned char>(p, p + bytes), c->channels, c->bitsPerSample, c->samplesPerSecond, handle});
  }
  std::vector<Recording> heard;
};

class AudioInputTest : public ::testing::Test {
 protected:
  // The handle counter is static and shared by every input; setting it to 0 before each test makes
  // handles start at 0 whatever the test order.
  void SetUp() override { audio::AudioInputImpl::m_nextAvailableHandle = 0; }
};

TEST_F(AudioInputTest, RecordingsAreSilenceOfTheRequestedLength) {
  lang::Ptr<audio::AudioInput> input = new audio::AudioInput(audio::AudioConfiguration(1, 16, 8000));
  // startInput reports success, yet isStarted stays false.
  EXPECT_TRUE(input->startInput());
  EXPECT_FALSE(input->isStarted());
  Recorder recorder;
  input->addListener(&recorder);
  const int first = input->recordClip(0.5f);
  const int second = input->recordClip(0.25f);
  EXPECT_EQ(0, first);
  EXPECT_EQ(1, second);

  input->stopRecord(first);
  ASSERT_EQ(1u, recorder.heard.size());
  // 0.5 s of mono 16-bit sound at 8000 Hz is 8000 × 0.5 × 2 = 8000 bytes, all of them zero.
  EXPECT_EQ(8000u, recorder.heard[0].data.size());
  EXPECT_EQ(std::vector<unsigned char>(8000, 0), recorder.heard[0].data);
  EXPECT_EQ(first, recorder.heard[0].handle);
  EXPECT_EQ(1, recorder.heard[0].channels);
  EXPECT_EQ(16, recorder.heard[0].bits);
  EXPECT_EQ(8000, recorder.heard[0].rate);

  // A handle that has already been stopped is forgotten, so no second callback comes.
  input->stopRecord(first);
  EXPECT_EQ(1u, recorder.heard.size()) << "a stopped recording is forgotten";
  input->stopRecord(999);
  EXPECT_EQ(1u, recorder.heard.size()) << "an unknown handle does nothing";
  input->stopRecord(second);
  ASSERT_EQ(2u, recorder.heard.size());
  // 0.25 s at the same format gives 4000 bytes.
  EXPECT_EQ(4000u, recorder.heard[1].data.size());
  input->stopInput();
}

TEST_F(AudioInputTest, HandlesCountAcrossInputsAndLengthsAreBounded) {
  lang::Ptr<audio::AudioInput> a = new audio::AudioInput(audio::AudioConfiguration(2, 8, 22050));
  lang::Ptr<audio::AudioInput> b = new audio::AudioInput(audio::AudioConfiguration(1, 8, 22050));
  EXPECT_EQ(0, a->recordClip(0.1f));
  // Handles come from the shared counter, so b gets 1 between a's 0 and 2.
  EXPECT_EQ(1, b->recordClip(0.1f));
  // A length of zero still takes a handle.
  EXPECT_EQ(2, a->recordClip(0.0f));
  Recorder recorder;
  a->addListener(&recorder);
  EXPECT_EQ(3, a->recordClip(-2.0f));
  a->stopRecord(3);
  ASSERT_EQ(1u, recorder.heard.size());
  EXPECT_TRUE(recorder.heard[0].data.empty()) << "a negative length records nothing";
  // An absurd length throws instead of producing a recording.
  EXPECT_THROW(a->recordClip(1e6f), lang::Exception);
}

TEST_F(AudioInputTest, ListenersAreKeptOnceAndRemovedOneByOne) {
  lang::Ptr<audio::AudioInput> input = new audio::AudioInput(audio::AudioConfiguration(2, 16, 44100));
  Recorder first, second;
  input->addListener(&first);
  // A second add of the same listener keeps a single entry.
  input->addListener(&first);
  input->addListener(&second);
  input->stopRecord(input->recordClip(0.01f));
  EXPECT_EQ(1u, first.heard.size()) << "added twice, told once";
  EXPECT_EQ(1u, second.heard.size());
  input->removeListener(&first);
  input->stopRecord(input->recordClip(0.01f));
  EXPECT_EQ(1u, first.heard.size()) << "removed";
  EXPECT_EQ(2u, second.heard.size()) << "the other listener stays";
  // Removing null, or a listener that is already gone, leaves the remaining listener in place.
  input->removeListener(nullptr);
  input->removeListener(&first);
  input->stopRecord(input->recordClip(0.01f));
  EXPECT_EQ(3u, second.heard.size());
}

TEST_F(AudioInputTest, ConfigurationsAreValidated) {
  struct Case {
    audio::AudioConfiguration configuration;
    const char* message;
  };
  // Each case breaks one field (0 channels, 12 bits, 44101 Hz), and the message names that field.
  for (const Case& c : {Case{{0, 16, 44100}, "Unsupported count of channels while creating AudioInput"},
                        Case{{2, 12, 44100}, "Unsupported bits per sample while creating AudioInput"},
                        Case{{2, 16, 44101}, "Unsupported samples per second while creating AudioInput"}}) {
    try {
      audio::AudioInput input(c.configuration);
      // ADD_FAILURE instead of FAIL, so that the remaining cases still run.
      ADD_FAILURE() << c.message;
    } catch (const lang::Exception& e) {
      EXPECT_EQ(c.message, audiotest::messageOf(e));
    }
  }
}

}  // namespace
