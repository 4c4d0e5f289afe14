package android.content;

import android.os.Parcelable;
import java.io.Serializable;
import java.util.Map;
import java.util.TreeMap;
import standin.Journal;

// Stand-in for android.content.Intent: every call is written to the journal with the overload
// that was chosen, and describe() shows the whole intent as startActivity gets it. The overloads
// are Android's, so that the caller has to pick the right one. The constants have Android's
// values; they are not final, so that a test can change them and see that the game reads them
// at each call.
public class Intent implements Parcelable, Cloneable {
  public static String ACTION_SEND = "android.intent.action.SEND";
  public static String ACTION_CHOOSER = "android.intent.action.CHOOSER";
  public static String EXTRA_SUBJECT = "android.intent.extra.SUBJECT";
  public static String EXTRA_TEXT = "android.intent.extra.TEXT";
  public static String EXTRA_STREAM = "android.intent.extra.STREAM";
  public static String EXTRA_INTENT = "android.intent.extra.INTENT";
  public static String EXTRA_TITLE = "android.intent.extra.TITLE";
  public static int FLAG_GRANT_READ_URI_PERMISSION = 0x00000001;

  private final String name = Journal.name("Intent");
  private String action;
  private String type;
  private int flags;
  private final Map<String, String> extras = new TreeMap<>();

  public Intent() { Journal.add("new " + name + "()"); }

  public Intent(String action) {
    Journal.add("new " + name + "(String " + Journal.quote(action) + ")");
    this.action = action;
  }

  // The chooser that createChooser makes, which is no call of the game's.
  private Intent(String action, Intent target, CharSequence title) {
    this.action = action;
    extras.put(EXTRA_INTENT, target.describe());
    extras.put(EXTRA_TITLE, Journal.quote(title));
  }

  public Intent setType(String type) {
    Journal.add(name + ".setType(String " + Journal.quote(type) + ")");
    this.type = type;
    return this;
  }

  public Intent setAction(String action) {
    Journal.add(name + ".setAction(String " + Journal.quote(action) + ")");
    this.action = action;
    return this;
  }

  public Intent addFlags(int flags) {
    Journal.add(name + ".addFlags(int " + flags + ")");
    this.flags |= flags;
    return this;
  }

  public Intent putExtra(String key, String value) {
    return put("String", key, Journal.quote(value));
  }

  public Intent putExtra(String key, CharSequence value) {
    return put("CharSequence", key, Journal.quote(value));
  }

  public Intent putExtra(String key, Parcelable value) {
    return put("Parcelable", key, value instanceof Intent ? ((Intent) value).describe() : String.valueOf(value));
  }

  public Intent putExtra(String key, Serializable value) {
    return put("Serializable", key, String.valueOf(value));
  }

  public Intent putExtra(String key, int value) { return put("int", key, String.valueOf(value)); }

  public Intent putExtra(String key, boolean value) {
    return put("boolean", key, String.valueOf(value));
  }

  public static Intent createChooser(Intent target, CharSequence title) {
    Intent chooser = new Intent(ACTION_CHOOSER, target, title);
    Journal.add("Intent.createChooser(" + target + ", CharSequence " + Journal.quote(title) + ") = "
        + chooser);
    return chooser;
  }

  // The whole intent: Intent#1{action="..." type="..." flags=1 extras={key=value, ...}}.
  public String describe() {
    return name + "{action=" + Journal.quote(action) + " type=" + Journal.quote(type) + " flags="
        + flags + " extras=" + extras + "}";
  }

  @Override
  public String toString() { return name; }

  private Intent put(String kind, String key, String shown) {
    Journal.add(name + ".putExtra(String " + Journal.quote(key) + ", " + kind + " " + shown + ")");
    extras.put(key, shown);
    return this;
  }

  public static void reset() {
    ACTION_SEND = "android.intent.action.SEND";
    EXTRA_SUBJECT = "android.intent.extra.SUBJECT";
    EXTRA_TEXT = "android.intent.extra.TEXT";
    EXTRA_STREAM = "android.intent.extra.STREAM";
    FLAG_GRANT_READ_URI_PERMISSION = 0x00000001;
  }
}
