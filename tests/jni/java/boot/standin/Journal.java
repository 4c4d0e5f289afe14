package standin;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

// What the stand-in Android classes were asked, one line a call, in order. Objects are named by
// their class and a number counted per class from 1: "Intent#2".
public final class Journal {
  private static final List<String> lines = new ArrayList<>();
  private static final Map<String, Integer> counts = new HashMap<>();

  private Journal() {}

  public static synchronized void add(String line) { lines.add(line); }

  public static synchronized String name(String kind) {
    int number = counts.merge(kind, 1, Integer::sum);
    return kind + "#" + number;
  }

  // A string argument as the journal shows it: quoted, with quotes and backslashes escaped.
  public static String quote(CharSequence text) {
    if (text == null) return "null";
    return "\"" + text.toString().replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
  }

  // The lines so far, joined by newlines, as UTF-8; the journal starts again empty.
  public static synchronized byte[] take() {
    String joined = String.join("\n", lines);
    lines.clear();
    return joined.getBytes(StandardCharsets.UTF_8);
  }

  public static synchronized void reset() {
    lines.clear();
    counts.clear();
  }
}
