package android.provider;

import android.content.ContentResolver;
import java.util.HashMap;
import java.util.Map;
import standin.Journal;

// Stand-in for android.provider.Settings.
public final class Settings {
  private Settings() {}

  // Stand-in for Settings.Secure: the stored secure settings, by name. When `refusal` is set,
  // getString throws a SecurityException with that message, as Android does for a setting the
  // app may not read.
  public static final class Secure {
    public static String ANDROID_ID = "android_id";
    public static final Map<String, String> values = new HashMap<>();
    public static String refusal = null;

    private Secure() {}

    public static String getString(ContentResolver resolver, String name) {
      String answer = values.get(name);
      Journal.add("Settings.Secure.getString(" + resolver + ", String " + Journal.quote(name) + ")"
          + (refusal != null ? " throws" : " = " + Journal.quote(answer)));
      if (refusal != null) throw new SecurityException(refusal);
      return answer;
    }

    public static void reset() {
      ANDROID_ID = "android_id";
      values.clear();
      values.put("android_id", "9774d56d682e549c");
      refusal = null;
    }
  }
}
