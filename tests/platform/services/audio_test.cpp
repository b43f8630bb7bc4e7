// Audio clips and sources: what a clip file must say, and a source's state over time (play,
// restart, delayed play, one-shots over the main voice, stop), its voices and its trace.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/audio/audio_source.hpp"
#include "service_fixture.hpp"

namespace rl {
namespace {

using testing::ServiceTest;

TEST(AudioClipLoad, RefusesBadClipFiles) {
  struct Case {
    const char* json;
    const char* path;
  };
  const Case cases[] = {
      {R"({})", "/length"},
      {R"({"length": 0})", "/length"},
      {R"({"length": "1"})", "/length"},
      {R"({"length": 1, "kind": "square"})", "/kind"},
      {R"({"length": 1, "volume": 2})", "/volume"},
      {R"({"length": 1, "frequency": 0})", "/frequency"},
      {R"({"length": 1, "loud": true})", "/loud"},
      {R"({"length": 1, "kind": "music"})", "/score"},
      {R"({"length": 1, "tempo": 90})", "/tempo"},
      // A written piece: its faults are named down to the section, part and line.
      {R"({"length": 1, "score": {}})", "/length"},
      {R"({"kind": "tone", "score": {}})", "/kind"},
      {R"({"score": {"parts": {}}})", "/score/tempo"},
      {R"({"score": {"tempo": 90, "meter": 3.5}})", "/score/meter"},
      {R"({"score": {"tempo": 90, "parts": {"a": {"instrument": "kazoo"}}}})",
       "/score/parts/a/instrument"},
      {R"({"score": {"tempo": 90, "parts": {"a": {"instrument": "bell"}},
                     "sections": {"s": {"bars": 1, "a": "C4 H4"}}, "form": ["s"]}})",
       "/score/sections/s/a"},
      {R"({"score": {"tempo": 90, "parts": {"a": {"instrument": "bell"}},
                     "sections": {"s": {"bars": 2, "a": "C4 | D4 | E4"}}, "form": ["s"]}})",
       "/score/sections/s/a"},
      {R"({"score": {"tempo": 90, "parts": {"a": {"instrument": "bell"}},
                     "sections": {"s": {"bars": 1, "a": "_ C4"}}, "form": ["s"]}})",
       "/score/sections/s/a"},
      {R"({"score": {"tempo": 90, "parts": {"a": {"instrument": "bell"}},
                     "sections": {"s": {"bars": 1, "a": "3"}}, "form": ["s"]}})",
       "/score/sections/s/a"},
      {R"({"score": {"tempo": 90, "parts": {"a": {"instrument": "bell"}},
                     "sections": {"s": {"chords": "C | Hm"}}, "form": ["s"]}})",
       "/score/sections/s/chords"},
      {R"({"score": {"tempo": 90, "parts": {"a": {"instrument": "bell"}},
                     "sections": {"s": {"like": "t"}, "t": {"like": "s"}}, "form": ["s"]}})",
       "/score/sections/t/like"},
      {R"({"score": {"tempo": 90, "parts": {"a": {"instrument": "bell"}},
                     "sections": {"s": {"bars": 1}}, "form": ["s", "verse"]}})",
       "/score/form/1"},
      {R"({"score": {"tempo": 20, "parts": {"a": {"instrument": "bell"}},
                     "sections": {"s": {"bars": 20}}, "form": ["s", "s", "s"]}})",
       "/score/form/2"},
      {R"({"length": 1, "hold": 3})", "/hold"},
      {R"([1])", ""},
  };
  AssetStore store(".");
  for (const Case& c : cases) {
    try {
      AudioClip::load(nlohmann::json::parse(c.json), "audio/x.json", store);
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const LoadError& e) {
      EXPECT_EQ(e.file(), "audio/x.json");
      EXPECT_EQ(e.path(), c.path) << c.json << " -> " << e.what();
    }
  }
  const AudioClip ok = AudioClip::load(
      nlohmann::json::parse(R"({"length": 0.5, "kind": "noise", "frequency": 300})"), "a.json",
      store);
  EXPECT_FLOAT_EQ(ok.length, 0.5f);
  EXPECT_EQ(ok.kind, ClipKind::noise);
  EXPECT_EQ(ok.path, "a.json");

  // A piece lasts as long as its form; chord tones, held notes and rests land where written.
  const AudioClip piece = AudioClip::load(nlohmann::json::parse(R"({"score": {
      "tempo": 120, "meter": 3,
      "parts": {"a": {"instrument": "bell", "octave": 4}, "d": {"instrument": "kit"}},
      "sections": {"s": {"chords": "Am | G7", "a": "1 3 _ | . 7' *", "d": "kh . >s"}},
      "form": ["s", "s"]}})"),
                                          "audio/p.json", store);
  EXPECT_EQ(piece.kind, ClipKind::music);
  ASSERT_TRUE(piece.score);
  EXPECT_EQ(piece.score->bars, 4);
  EXPECT_FLOAT_EQ(piece.length, 6.0f);                // 4 bars of 3 beats at 120
  std::vector<std::tuple<float, float, float>> tune;  // beat, beats, pitch of the bell's notes
  for (const ScoreNote& n : piece.score->notes)
    if (n.part == 0 && n.beat < 6.0f) tune.emplace_back(n.beat, n.beats, n.pitch);
  const std::vector<std::tuple<float, float, float>> written{
      {0, 1, 69}, {1, 2, 72},                           // A4, C5 held two beats
      {4, 1, 89},                                       // G7's seventh an octave up, F6
      {5, 1, 67}, {5, 1, 71}, {5, 1, 74}, {5, 1, 77}};  // the whole G7
  EXPECT_EQ(tune, written);
}

class AudioSourceTest : public ServiceTest {
 protected:
  AudioSourceTest() {
    assets.write("audio/one.json", R"({"length": 1.0})");
    assets.write("audio/short.json", R"({"length": 0.25})");
    GameObject& o = engine.create_object("Speaker");
    source = &engine.add_component<AudioSource>(o);
    source->clip = clip("audio/one.json");
    run(1);  // game time starts counting after the first frame
  }
  Asset<AudioClip> clip(const std::string& path) {
    return Asset<AudioClip>(engine.assets().load<AudioClip>(path), path);
  }
  std::size_t voices() const { return engine.system<AudioService>()->voices().size(); }
  AudioSource* source = nullptr;
};

// A clip's hold is loaded with it; a hold of a hold (which could loop back on itself, and is
// refused as well when that hold clip was loaded on its own before) and a missing hold file are
// refused, naming the file and field.
TEST_F(AudioSourceTest, AHoldClipLoadsWithItsClipAndHasNoHoldOfItsOwn) {
  assets.write("audio/cue.json", R"({"length": 1, "kind": "cue", "hold": "audio/riser.json"})");
  assets.write("audio/riser.json", R"({"length": 3, "kind": "riser"})");
  const Asset<AudioClip> cue = clip("audio/cue.json");
  ASSERT_TRUE(cue->hold);
  EXPECT_EQ(cue->hold->path, "audio/riser.json");
  EXPECT_EQ(cue->hold->kind, ClipKind::riser);

  assets.write("audio/a.json", R"({"length": 1, "hold": "audio/b.json"})");
  assets.write("audio/b.json", R"({"length": 1, "hold": "audio/a.json"})");
  assets.write("audio/lost.json", R"({"length": 1, "hold": "audio/none.json"})");
  assets.write("audio/x.json", R"({"length": 1, "hold": "audio/y.json"})");
  assets.write("audio/y.json", R"({"length": 1, "hold": "audio/riser.json"})");
  ASSERT_TRUE(clip("audio/y.json")->hold);  // a clip with a hold, loaded alone
  struct Case {
    const char* clip;
    const char* file;  // where the error is
  } cases[] = {{"audio/a.json", "audio/b.json"},
               {"audio/x.json", "audio/y.json"},
               {"audio/lost.json", "audio/none.json"}};
  for (const Case& c : cases) {
    try {
      engine.assets().load<AudioClip>(c.clip);
      ADD_FAILURE() << "accepted " << c.clip;
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
    }
  }
}

TEST_F(AudioSourceTest, PlayLastsTheClipLengthOverThePitchAndRestarts) {
  struct Case {
    float pitch;
    bool loop;
    int frames_playing;  // of 0.1 s each
  };
  const Case cases[] = {{1.0f, false, 10}, {2.0f, false, 5}, {0.5f, false, 20}, {1.0f, true, 50}};
  for (const Case& c : cases) {
    source->pitch = c.pitch;
    source->loop = c.loop;
    source->play();
    int playing = 0;
    for (int i = 0; i < 50; ++i) {
      if (source->is_playing()) ++playing;
      run(1);
    }
    EXPECT_EQ(playing, c.frames_playing) << "pitch " << c.pitch << " loop " << c.loop;
    source->stop();
    EXPECT_FALSE(source->is_playing());
  }
  // Play again mid-way: the sound starts over.
  source->pitch = 1.0f;
  source->loop = false;
  source->play();
  run(8);
  source->play();
  run(8);
  EXPECT_TRUE(source->is_playing());
  EXPECT_EQ(voices(), 1u);
}

TEST_F(AudioSourceTest, DelayedPlayWaitsThenSoundsAndOneShotsOverlap) {
  source->play_delayed(0.5f);
  EXPECT_TRUE(source->is_playing());  // waiting counts as playing
  const AudioVoice& v = engine.system<AudioService>()->voices().front();
  EXPECT_NEAR(v.start, engine.time() + 0.5, 1e-6);
  EXPECT_NEAR(v.end(), engine.time() + 1.5, 1e-6);

  source->play_one_shot(clip("audio/short.json"));
  source->play_one_shot(clip("audio/short.json"));
  EXPECT_EQ(voices(), 3u);
  run(3);  // 0.3 s: the one-shots are over, the main voice still waits
  EXPECT_EQ(voices(), 1u);
  EXPECT_TRUE(source->is_playing());
  run(12);  // 1.5 s: done
  EXPECT_FALSE(source->is_playing());
  EXPECT_EQ(voices(), 0u);

  source->play();
  source->play_one_shot(clip("audio/short.json"));
  source->stop();  // stops the one-shot too
  EXPECT_EQ(voices(), 0u);
  source->stop();  // nothing plays: no second stop in the trace

  const auto lines = trace_lines("audio");
  ASSERT_EQ(lines.size(), 6u) << engine_trace();
  EXPECT_NE(
      lines[0].find(R"("object":"Speaker","action":"play","clip":"audio/one.json","delay":0.5)"),
      std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(R"("action":"oneshot","clip":"audio/short.json")"), std::string::npos);
  EXPECT_NE(lines[5].find(R"("action":"stop","clip":"audio/one.json")"), std::string::npos);
}

TEST_F(AudioSourceTest, NoClipPlaysNothingAndADestroyedSourceLeavesNoVoice) {
  source->clip = {};
  source->play();
  EXPECT_FALSE(source->is_playing());
  source->play_one_shot({});
  EXPECT_EQ(voices(), 0u);
  EXPECT_TRUE(trace_lines("audio").empty());

  source->clip = clip("audio/one.json");
  source->loop = true;
  source->play();
  EXPECT_EQ(voices(), 1u);
  engine.destroy(source->object());
  run(1);
  EXPECT_EQ(voices(), 0u);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenTheSceneLoads) {
  assets.write("scenes/S.json", R"({"objects": [{"name": "Music", "components": [
      {"type": "AudioSource", "fields": {"clip": "audio/one.json", "loop": true,
                                         "play_on_awake": true, "volume": 0.5}}]},
      {"name": "Quiet", "components": [{"type": "AudioSource",
                                         "fields": {"clip": "audio/one.json"}}]}]})");
  engine.load_scene_now("S");
  auto* music = engine.find_object("Music")->get_component<AudioSource>();
  auto* quiet = engine.find_object("Quiet")->get_component<AudioSource>();
  EXPECT_TRUE(music->is_playing());
  EXPECT_FALSE(quiet->is_playing());
  EXPECT_FLOAT_EQ(engine.system<AudioService>()->voices().front().volume, 0.5f);
}

}  // namespace
}  // namespace rl
