package androidx.core.content;

import android.content.Context;
import android.net.Uri;
import java.io.File;
import java.io.IOException;
import standin.Journal;

// Stand-in for androidx.core.content.FileProvider, which an app ships itself (it is loaded by the
// app's class loader, not the system's). The app declares one provider with `authority` whose
// one root, named "files", is the folder `root`; getUriForFile answers
// content://<authority>/files/<path below the root> and refuses, as the real one does, another
// authority or a file outside the root.
public class FileProvider {
  public static String authority = "";
  public static String root = "";

  public static Uri getUriForFile(Context context, String authority, File file) {
    String line = "FileProvider.getUriForFile(" + context + ", String " + Journal.quote(authority)
        + ", File " + Journal.quote(file.getPath()) + ")";
    try {
      if (!authority.equals(FileProvider.authority)) {
        throw new IllegalArgumentException(
            "Couldn't find meta-data for provider with authority " + authority);
      }
      String path = file.getCanonicalPath();
      String base = new File(root).getCanonicalPath() + File.separator;
      if (!path.startsWith(base)) {
        throw new IllegalArgumentException("Failed to find configured root that contains " + path);
      }
      Uri uri = Uri.parse("content://" + authority + "/files/" + path.substring(base.length()));
      Journal.add(line + " = " + uri);
      return uri;
    } catch (IOException | IllegalArgumentException failure) {
      Journal.add(line + " throws");
      if (failure instanceof IllegalArgumentException) throw (IllegalArgumentException) failure;
      throw new IllegalArgumentException("Failed to resolve canonical path for " + file, failure);
    }
  }

  public static Uri getUriForFile(Context context, String authority, File file, String displayName) {
    Journal.add("FileProvider.getUriForFile with a display name");
    return getUriForFile(context, authority, file);
  }
}
