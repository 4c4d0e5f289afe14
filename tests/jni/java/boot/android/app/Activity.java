package android.app;

import android.content.ContentResolver;
import android.content.Context;
import android.content.Intent;
import android.content.res.Configuration;
import standin.Journal;

// Stand-in for android.app.Activity: records what it is asked to start and whether it goes to
// the background. `uiModeType` is the device's UI mode type; `refusal`, when set, is the message
// of the exception that getSystemService and moveTaskToBack throw.
public class Activity extends Context {
  private final String name = Journal.name("Activity");
  private final ContentResolver resolver = new ContentResolver();
  public int uiModeType = Configuration.UI_MODE_TYPE_NORMAL;
  public String refusal = null;

  @Override
  public ContentResolver getContentResolver() {
    Journal.add(name + ".getContentResolver() = " + resolver);
    return resolver;
  }

  @Override
  public Object getSystemService(String service) {
    if (refusal != null) {
      Journal.add(name + ".getSystemService(String " + Journal.quote(service) + ") throws");
      throw new IllegalStateException(refusal);
    }
    Object answer = service.equals(Context.UI_MODE_SERVICE) ? new UiModeManager(uiModeType) : null;
    Journal.add(name + ".getSystemService(String " + Journal.quote(service) + ") = " + answer);
    return answer;
  }

  @Override
  public <T> T getSystemService(Class<T> serviceClass) {
    Journal.add(name + ".getSystemService(Class " + serviceClass.getName() + ")");
    return null;
  }

  @Override
  public void startActivity(Intent intent) {
    Journal.add(name + ".startActivity(" + intent.describe() + ")");
  }

  public boolean moveTaskToBack(boolean nonRoot) {
    Journal.add(name + ".moveTaskToBack(boolean " + nonRoot + ")");
    if (refusal != null) throw new IllegalStateException(refusal);
    return true;
  }

  @Override
  public String toString() { return name; }
}
