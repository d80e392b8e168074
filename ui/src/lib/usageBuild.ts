// Whether this build of the application can send usage counts at all. Only a build configured
// with a collection endpoint can; every other build sends nothing, so the page must not speak
// of counts being sent or offer a switch for them. Fixed when the page is built.

export function usageCountsBuilt(): boolean {
  return import.meta.env.VITE_USAGE_COUNTS === 'on';
}
