package com.wobbleroo.pet;

import android.app.Activity;

import com.android.billingclient.api.AcknowledgePurchaseParams;
import com.android.billingclient.api.BillingClient;
import com.android.billingclient.api.BillingClientStateListener;
import com.android.billingclient.api.BillingFlowParams;
import com.android.billingclient.api.BillingResult;
import com.android.billingclient.api.ConsumeParams;
import com.android.billingclient.api.PendingPurchasesParams;
import com.android.billingclient.api.ProductDetails;
import com.android.billingclient.api.Purchase;
import com.android.billingclient.api.QueryProductDetailsParams;
import com.android.billingclient.api.QueryPurchasesParams;

import org.json.JSONArray;
import org.json.JSONException;
import org.json.JSONObject;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/**
 * Google Play Billing for the game (platform/mobile/android/AndroidStore.cpp). Purchases go to the game
 * as Play gives them, original JSON and signature; the game checks Play's signature itself and grants
 * before it confirms: consume for consumables, acknowledge for the ad removal.
 */
final class StoreBridge {
    private static BillingClient client;
    private static final Map<String, ProductDetails> details = new ConcurrentHashMap<>();

    private StoreBridge() {}

    static native void nativeConnected(boolean ok, String why);
    static native void nativeProducts(String listJson);
    static native void nativePurchase(String originalJson, String signature, String state);
    static native void nativePurchaseFailed(String reason);
    static native void nativePurchases(String listJson, boolean ok);
    static native void nativeConfirmed(String transactionId, boolean ok);
    static native void nativeDisconnected();

    private static String state(Purchase p) {
        switch (p.getPurchaseState()) {
            case Purchase.PurchaseState.PURCHASED: return "purchased";
            case Purchase.PurchaseState.PENDING: return "deferred";
            default: return "declined";
        }
    }

    static synchronized void connect() {
        Activity a = WobbleActivity.current();
        if (a == null) {
            nativeConnected(false, "no activity");
            return;
        }
        if (client == null) {
            client = BillingClient.newBuilder(a.getApplicationContext())
                .setListener((result, purchases) -> {
                    int code = result.getResponseCode();
                    if (code == BillingClient.BillingResponseCode.OK && purchases != null) {
                        for (Purchase p : purchases) nativePurchase(p.getOriginalJson(), p.getSignature(), state(p));
                    } else if (code == BillingClient.BillingResponseCode.USER_CANCELED) {
                        nativePurchaseFailed("cancelled");
                    } else if (code == BillingClient.BillingResponseCode.ITEM_ALREADY_OWNED) {
                        fetchPurchases();  // an open order: it comes again as a purchase
                    } else {
                        nativePurchaseFailed("declined");
                    }
                })
                .enablePendingPurchases(PendingPurchasesParams.newBuilder().enableOneTimeProducts().build())
                .build();
        }
        client.startConnection(new BillingClientStateListener() {
            @Override public void onBillingSetupFinished(BillingResult result) {
                boolean ok = result.getResponseCode() == BillingClient.BillingResponseCode.OK;
                nativeConnected(ok, ok ? "" : result.getDebugMessage());
            }
            @Override public void onBillingServiceDisconnected() {
                nativeDisconnected();
            }
        });
    }

    static synchronized void disconnect() {
        if (client != null) client.endConnection();
        client = null;
    }

    static void fetchProducts(String idsJson) {
        List<QueryProductDetailsParams.Product> products = new ArrayList<>();
        try {
            JSONArray ids = new JSONArray(idsJson);
            for (int i = 0; i < ids.length(); ++i)
                products.add(QueryProductDetailsParams.Product.newBuilder()
                                 .setProductId(ids.getString(i))
                                 .setProductType(BillingClient.ProductType.INAPP)
                                 .build());
        } catch (JSONException e) {
            nativeProducts("[]");
            return;
        }
        BillingClient c = client;
        if (c == null || products.isEmpty()) {
            nativeProducts("[]");
            return;
        }
        c.queryProductDetailsAsync(QueryProductDetailsParams.newBuilder().setProductList(products).build(),
            (result, list) -> {
                JSONArray out = new JSONArray();
                if (result.getResponseCode() == BillingClient.BillingResponseCode.OK && list != null) {
                    for (ProductDetails d : list) {
                        ProductDetails.OneTimePurchaseOfferDetails offer = d.getOneTimePurchaseOfferDetails();
                        if (offer == null) continue;
                        details.put(d.getProductId(), d);
                        try {
                            out.put(new JSONObject().put("id", d.getProductId()).put("price", offer.getFormattedPrice()));
                        } catch (JSONException ignored) {
                        }
                    }
                }
                nativeProducts(out.toString());
            });
    }

    static void purchase(final String productId) {
        final Activity a = WobbleActivity.current();
        final ProductDetails d = details.get(productId);
        if (a == null || d == null || client == null) {
            nativePurchaseFailed("unavailable");
            return;
        }
        a.runOnUiThread(() -> {
            List<BillingFlowParams.ProductDetailsParams> cart = new ArrayList<>();
            cart.add(BillingFlowParams.ProductDetailsParams.newBuilder().setProductDetails(d).build());
            BillingResult r = client.launchBillingFlow(a, BillingFlowParams.newBuilder().setProductDetailsParamsList(cart).build());
            if (r.getResponseCode() != BillingClient.BillingResponseCode.OK) nativePurchaseFailed("declined");
        });
    }

    static void confirm(final String transactionId, String purchaseToken, boolean consumable) {
        BillingClient c = client;
        if (c == null) {
            nativeConfirmed(transactionId, false);
            return;
        }
        if (consumable) {
            c.consumeAsync(ConsumeParams.newBuilder().setPurchaseToken(purchaseToken).build(),
                (result, token) -> nativeConfirmed(transactionId, result.getResponseCode() == BillingClient.BillingResponseCode.OK));
        } else {
            c.acknowledgePurchase(AcknowledgePurchaseParams.newBuilder().setPurchaseToken(purchaseToken).build(),
                result -> nativeConfirmed(transactionId, result.getResponseCode() == BillingClient.BillingResponseCode.OK));
        }
    }

    // Owned purchases not confirmed yet (not consumed, not acknowledged): the game grants them again
    // only if its own save says it has not.
    static void fetchPurchases() {
        BillingClient c = client;
        if (c == null) {
            nativePurchases("[]", false);
            return;
        }
        c.queryPurchasesAsync(QueryPurchasesParams.newBuilder().setProductType(BillingClient.ProductType.INAPP).build(),
            (result, purchases) -> {
                boolean ok = result.getResponseCode() == BillingClient.BillingResponseCode.OK;
                JSONArray out = new JSONArray();
                if (ok) {
                    for (Purchase p : purchases) {
                        if (p.isAcknowledged()) continue;
                        try {
                            out.put(new JSONObject().put("original", p.getOriginalJson())
                                        .put("signature", p.getSignature()).put("state", state(p)));
                        } catch (JSONException ignored) {
                        }
                    }
                }
                nativePurchases(out.toString(), ok);
            });
    }
}
